#include "quarvel/host/window/run_history.h"

#include <QStringList>
#include <algorithm>
#include <utility>

namespace quarvel {
namespace host {

bool RunHistory::setKept(int runs) {
    kept_ = std::max(runs, 1);
    return dropOldest();
}

void RunHistory::add(const RunRecord& run, QVector<QPointF> speed) {
    Kept kept{run, std::move(speed)};
    // The log of an earlier run needs everything but the rows of its trace.
    kept.run.result = withoutTrace(*run.result);
    runs_.push_back(std::move(kept));
    dropOldest();
}

bool RunHistory::dropOldest() {
    bool dropped = false;
    while (!runs_.empty() && runs_.size() >= static_cast<std::size_t>(kept_)) {
        runs_.pop_front();
        dropped = true;
    }
    return dropped;
}

std::vector<QVector<QPointF>> RunHistory::curves() const {
    std::vector<QVector<QPointF>> curves;
    curves.reserve(runs_.size());
    for (const Kept& kept : runs_) curves.push_back(kept.speed);
    return curves;
}

QString RunHistory::text(int unit) const {
    QStringList text;
    for (const Kept& kept : runs_) {
        for (const TimedLine& line : runLogLines(kept.run, unit)) text << logLineText(line);
    }
    return text.join('\n');
}

}  // namespace host
}  // namespace quarvel
