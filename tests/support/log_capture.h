#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <atomic>
#include <mutex>

// Collects Qt log messages while alive; debug lines apart from warnings. Messages may come
// from any thread (a run's worker, Qt3D's render thread): the lists are read as copies.
class LogCapture {
public:
    LogCapture() {
        current().store(this);
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        current().store(nullptr);
        // A message being handled on another thread may still hold this object.
        std::lock_guard<std::mutex> lock(handling());
    }
    QStringList warnings() const {
        std::lock_guard<std::mutex> lock(handling());
        return warnings_;
    }
    QStringList debug() const {
        std::lock_guard<std::mutex> lock(handling());
        return debug_;
    }
    void clearDebug() {
        std::lock_guard<std::mutex> lock(handling());
        debug_.clear();
    }

private:
    static std::atomic<LogCapture*>& current() {
        static std::atomic<LogCapture*> instance{nullptr};
        return instance;
    }
    static std::mutex& handling() {
        static std::mutex mutex;
        return mutex;
    }
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        std::lock_guard<std::mutex> lock(handling());
        LogCapture* capture = current().load();
        if (capture == nullptr) {
            return;
        }
        if (type == QtDebugMsg || type == QtInfoMsg) {
            capture->debug_.append(message);
        } else {
            capture->warnings_.append(message);
        }
    }
    QStringList warnings_;
    QStringList debug_;
    QtMessageHandler previous_ = nullptr;
};
