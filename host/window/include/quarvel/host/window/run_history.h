#pragma once

#include <QPointF>
#include <QString>
#include <QVector>
#include <cstddef>
#include <deque>
#include <vector>

#include "quarvel/host/window/run_log_text.h"

namespace quarvel {
namespace host {

// The runs the run panel keeps before the last one, oldest first: each as its log tells it
// and its TCP speed as the chart draws it among the earlier runs, without its trace.
class RunHistory {
public:
    // How many runs are kept, the last one (not held here) included: at least 1.
    int kept() const { return kept_; }
    // True when runs beyond the new number had to go (the oldest first).
    bool setKept(int runs);
    // Keeps `run` (its trace is let go of here) with its speed curve; the oldest beyond the
    // number kept go.
    void add(const RunRecord& run, QVector<QPointF> speed);
    std::size_t size() const { return runs_.size(); }

    // The runs' speed curves (s, m/s), oldest first.
    std::vector<QVector<QPointF>> curves() const;
    // The runs' log, oldest first, as the log shows it with speeds in `unit`.
    QString text(int unit) const;

private:
    struct Kept {
        RunRecord run;
        QVector<QPointF> speed;
    };
    // Leaves room for the last run beside the earlier ones.
    bool dropOldest();

    int kept_ = 1;
    std::deque<Kept> runs_;
};

}  // namespace host
}  // namespace quarvel
