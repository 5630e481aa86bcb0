/*
 * Serves Qt's text lookups from a table that add() fills, so an entry counts from the next lookup
 * on.
 */
#pragma once

#include <QCoreApplication>
#include <QMap>
#include <QString>
#include <QTranslator>
#include <tuple>

// A translator from an in-memory table, installed on the application for the lifetime of
// the object: translate(context, source, disambiguation) -> text.
class MapTranslator : public QTranslator {
public:
    // A QCoreApplication must exist by now.
    MapTranslator() { QCoreApplication::installTranslator(this); }
    ~MapTranslator() override { QCoreApplication::removeTranslator(this); }

    MapTranslator& add(const QString& context, const QString& source, const QString& text,
                       const QString& disambiguation = QString()) {
        // Adding the same key again replaces its text.
        table_.insert(std::make_tuple(context, source, disambiguation), text);
        return *this;
    }

    QString translate(const char* context, const char* source, const char* disambiguation,
                      int /*n*/) const override {
        // A null disambiguation becomes a null QString, which compares equal to add()'s default. A
        // missing key yields a null QString, so Qt goes on to the next translator and finally the
        // source text.
        return table_.value(std::make_tuple(QString::fromUtf8(context), QString::fromUtf8(source),
                                            QString::fromUtf8(disambiguation)));
    }
    bool isEmpty() const override { return table_.isEmpty(); }

private:
    QMap<std::tuple<QString, QString, QString>, QString> table_;
};
