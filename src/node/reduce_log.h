#pragma once

#include <QDebug>

// Log lines of the node: the tag, the reporting function's full signature, the message.
#define REDUCE_DEBUG() qDebug().noquote().nospace() << "[Reduce]->" << Q_FUNC_INFO
#define REDUCE_WARNING() qWarning().noquote().nospace() << "[Reduce]->" << Q_FUNC_INFO
