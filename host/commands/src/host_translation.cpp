#include "quarvel/host/commands/host_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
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
    if (!translator->load(QLocale(), "pendant", "_", kCatalogueDirectory)) return;
    // Qt's own texts (the standard buttons of message boxes and button boxes, the file
    // dialogs) come from Qt's catalogue, installed apart from Qt (qttranslations5-l10n). Only
    // for a language the host speaks itself, so that a window never mixes two languages; a
    // missing catalogue leaves Qt's texts English. Installed before the host's catalogue, which
    // is thereby searched first.
    auto qtTranslator = std::make_unique<QTranslator>();
    if (qtTranslator->load(QLocale(), "qtbase", "_",
                           QLibraryInfo::location(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(qtTranslator.get())) {
        qtTranslator_ = std::move(qtTranslator);
    }
    if (QCoreApplication::installTranslator(translator.get())) {
        translator_ = std::move(translator);
    }
}

HostTranslation::~HostTranslation() {
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
    }
    if (qtTranslator_) {
        QCoreApplication::removeTranslator(qtTranslator_.get());
    }
    if (previousDefault_) {
        QLocale::setDefault(*previousDefault_);
    }
}

}  // namespace host
}  // namespace quarvel
