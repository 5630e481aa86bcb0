#pragma once

#include <QDebug>
#include <QString>

// Log lines of the node: the tag, the reporting function's full signature, the message.
#define REDUCE_DEBUG() qDebug().noquote().nospace() << "[Reduce]->" << Q_FUNC_INFO
#define REDUCE_WARNING() qWarning().noquote().nospace() << "[Reduce]->" << Q_FUNC_INFO

// Stored text quoted in a log line: whole when short, else its first characters and its
// length, so that damaged input never turns into an endless line.
inline QString boundedText(const QString& text, int most = 200) {
    if (text.size() <= most) {
        return text;
    }
    return text.left(most) + QString("... (%1 characters)").arg(text.size());
}
