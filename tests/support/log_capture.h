#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects Qt log messages while alive; debug lines apart from warnings.
class LogCapture {
public:
    LogCapture() {
        current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    QStringList warnings;
    QStringList debug;

private:
    static LogCapture*& current() {
        static LogCapture* instance = nullptr;
        return instance;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (current() == nullptr) {
            return;
        }
        if (type == QtDebugMsg || type == QtInfoMsg) {
            current()->debug.append(message);
        } else {
            current()->warnings.append(message);
        }
    }
    QtMessageHandler previous_ = nullptr;
};
