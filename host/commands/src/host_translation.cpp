#include "quarvel/host/commands/host_translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QTranslator>

// The catalogue's resources live in this static library; nothing references their object
// otherwise, so the linker would drop it.
static void initHostTranslations() { Q_INIT_RESOURCE(pendant_translations); }

namespace quarvel {
namespace host {

namespace {

// Compiled catalogues in the program's resources: pendant_<locale>.qm.
const char* const kCatalogueDirectory = ":/pendant/translations";

}  // namespace

HostTranslation::HostTranslation(const std::string& locale) {
    initHostTranslations();
    if (!locale.empty()) {
        previousDefault_ = std::make_unique<QLocale>();
        QLocale::setDefault(QLocale(QString::fromStdString(locale)));
    }
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QLocale(), "pendant", "_", kCatalogueDirectory) &&
        QCoreApplication::installTranslator(translator.get())) {
        translator_ = std::move(translator);
    }
}

HostTranslation::~HostTranslation() {
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
    }
    if (previousDefault_) {
        QLocale::setDefault(*previousDefault_);
    }
}

}  // namespace host
}  // namespace quarvel
