#pragma once

// The frame both check reports write as JUnit XML: the one test suite inside "testsuites", with
// its counts, when the check started (local time) and how long it took, and its properties.

#include <QDateTime>
#include <QString>
#include <QXmlStreamWriter>
#include <chrono>
#include <utility>
#include <vector>

namespace quarvel {
namespace host {
namespace junit {

struct SuiteCounts {
    int tests = 0;
    int failures = 0;
    int errors = 0;
};

using Properties = std::vector<std::pair<const char*, QString>>;

// Opens the document, "testsuites" and the suite `name`, and writes its properties; the caller
// writes the test cases and ends the document.
inline void startSuite(QXmlStreamWriter& writer, const QString& name, const SuiteCounts& counts,
                       std::chrono::system_clock::time_point started, double seconds,
                       const Properties& properties) {
    const QString timestamp =
        QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(started.time_since_epoch())
                .count())
            .toString(Qt::ISODate);
    const QString time = QString::number(seconds, 'f', 3);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement("testsuites");
    writer.writeAttribute("name", "pendant check");
    writer.writeAttribute("tests", QString::number(counts.tests));
    writer.writeAttribute("failures", QString::number(counts.failures));
    writer.writeAttribute("errors", QString::number(counts.errors));
    writer.writeAttribute("time", time);
    writer.writeStartElement("testsuite");
    writer.writeAttribute("name", name);
    writer.writeAttribute("tests", QString::number(counts.tests));
    writer.writeAttribute("failures", QString::number(counts.failures));
    writer.writeAttribute("errors", QString::number(counts.errors));
    writer.writeAttribute("skipped", "0");
    writer.writeAttribute("timestamp", timestamp);
    writer.writeAttribute("time", time);
    writer.writeStartElement("properties");
    for (const auto& property : properties) {
        writer.writeEmptyElement("property");
        writer.writeAttribute("name", property.first);
        writer.writeAttribute("value", property.second);
    }
    writer.writeEndElement();  // properties
}

}  // namespace junit
}  // namespace host
}  // namespace quarvel
