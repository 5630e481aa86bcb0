#pragma once

#include <memory>
#include <string>

class QLocale;
class QTranslator;

namespace quarvel {
namespace host {

// The user-interface language of one pendant command, for as long as the object lives.
//
// `locale` is a locale name such as "zh_CN" or "en_US.UTF-8" (what --lang takes); empty means
// the environment's (LC_ALL, LC_MESSAGES, LANG, as Qt reads them). A given locale becomes Qt's
// default locale, which is what the plug-in reads when its bundle starts, so the locale must be
// set before the bundle is loaded. The host's own catalogue for the locale (menus, dialogs,
// keypads, the run log), compiled into the program, is installed into the application when
// there is one; otherwise the host's texts stay English. With the host's catalogue, Qt's own
// catalogue for the locale (qtbase_<locale>.qm in Qt's translations directory, from the package
// qttranslations5-l10n) is installed too when present, so that the standard buttons and dialogs
// speak the same language; without it they stay English. The destructor removes the catalogues
// and restores the previous default locale. Needs a QCoreApplication; GUI thread only.
class HostTranslation {
public:
    explicit HostTranslation(const std::string& locale);
    ~HostTranslation();
    HostTranslation(const HostTranslation&) = delete;
    HostTranslation& operator=(const HostTranslation&) = delete;

    // Whether a host catalogue for the locale was found and installed.
    bool installed() const { return translator_ != nullptr; }
    // Whether Qt's own catalogue for the locale was found and installed with it.
    bool qtInstalled() const { return qtTranslator_ != nullptr; }

private:
    std::unique_ptr<QTranslator> translator_;
    std::unique_ptr<QTranslator> qtTranslator_;
    std::unique_ptr<QLocale> previousDefault_;
};

}  // namespace host
}  // namespace quarvel
