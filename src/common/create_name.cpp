#include <QChar>
#include <algorithm>
#include <vector>

#include "common/helper.h"

namespace {

bool isDigit(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        return true;
    }
    return c.unicode() > 0x7F && c.category() == QChar::Number_DecimalDigit;
}

}  // namespace

namespace helper {

QString createName(const QStringList& existingNames, const QString& prefix) {
    std::vector<int> used;
    for (const QString& name : existingNames) {
        int start = name.size();
        while (start > 0 && isDigit(name.at(start - 1))) {
            --start;
        }
        const int digits = name.size() - start;
        // A name without a number, or with a zero-padded one ("Future_01"), reserves
        // nothing: its stem can never equal the prefix followed by a plain number.
        const bool padded = digits > 1 && name.at(start) == QLatin1Char('0');
        const QString stem = (digits == 0 || padded) ? name + "_" : name.left(start);
        if (stem != prefix) {
            continue;
        }
        bool ok = false;
        const int number =
            (name.size() < prefix.size() ? name : name.mid(prefix.size())).toInt(&ok);
        if (ok) {
            used.push_back(number);
        }
    }
    std::sort(used.begin(), used.end());
    int n = 1;
    for (int number : used) {
        if (number < n) {
            continue;
        }
        if (number != n) {
            break;
        }
        ++n;
    }
    return prefix + QString::number(n);
}

}  // namespace helper
