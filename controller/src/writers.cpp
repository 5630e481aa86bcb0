// Trace CSV and speed chart of a run.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <limits>
#include <locale>
#include <stdexcept>
#include <vector>

#include "quarvel/controller/simulator.h"

namespace quarvel {
namespace controller {

void writeTraceCsv(const RunResult& result, std::ostream& out) {
    const std::locale previous = out.imbue(std::locale::classic());
    const auto flags = out.flags();
    const auto precision = out.precision();
    out << "time_s,x_m,y_m,z_m,speed_mps,max_linear_velocity_mps,zone\n";
    out << std::fixed << std::setprecision(6);
    for (const TraceRow& row : result.trace) {
        out << row.time << ',' << row.position[0] << ',' << row.position[1] << ','
            << row.position[2] << ',' << row.speed << ',' << row.maxLinearVelocity << ','
            << row.zone << '\n';
    }
    out.flags(flags);
    out.precision(precision);
    out.imbue(previous);
}

void writeTraceCsv(const RunResult& result, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error(path + ": cannot open for writing");
    }
    writeTraceCsv(result, out);
    out.flush();
    if (!out) {
        throw std::runtime_error(path + ": cannot write the trace");
    }
}

namespace {

// An axis from 0 to `top` with about `ticks` steps of 1, 2 or 5 times a power of ten; with
// `roundTop` the top is raised to a whole step. Whatever the data (tiny, huge, not finite), the top
// and the step are finite and positive and the axis has a bounded number of ticks.
struct Axis {
    double top = 1.0;
    double step = 1.0;
    std::vector<double> ticks;
};

Axis makeAxis(double top, int ticks, bool roundTop) {
    Axis axis;
    if (std::isfinite(top) && top > 0.0) {
        axis.top = top;
    } else if (top > 0.0) {
        axis.top = std::numeric_limits<double>::max();
    }
    const double raw = axis.top / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    axis.step = axis.top;  // for a range too small to divide
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (raw <= factor * power && std::isfinite(factor * power) && factor * power > 0.0) {
            axis.step = factor * power;
            break;
        }
    }
    // Round the top up to a whole step when that stays finite.
    const double rounded = std::ceil(axis.top / axis.step - 1e-9) * axis.step;
    if (roundTop && std::isfinite(rounded) && rounded >= axis.top) {
        axis.top = rounded;
    }
    const double count = std::min(std::floor(axis.top / axis.step * (1.0 + 1e-9)), 4.0 * ticks);
    for (int i = 0; i <= static_cast<int>(count); ++i) {
        axis.ticks.push_back(i * axis.step);
    }
    return axis;
}

QColor zoneColour(int number) {
    static const QColor colours[] = {QColor(46, 160, 67), QColor(214, 130, 30),
                                     QColor(150, 80, 190), QColor(30, 150, 170),
                                     QColor(190, 60, 120)};
    return colours[static_cast<std::size_t>(std::max(number - 1, 0)) % 5];
}

}  // namespace

void writePlotPng(const RunResult& result, const std::string& path) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        throw std::runtime_error(
            "writing a plot needs a QGuiApplication (use the offscreen platform without a "
            "display)");
    }
    const int width = 1200;
    const int height = 650;
    const QRect area(80, 70, width - 80 - 30, height - 70 - 60);
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    const QFontMetrics metrics(font);

    double tEnd = result.trace.empty() ? 1.0 : std::max(result.trace.back().time, 1e-9);
    tEnd = std::isfinite(tEnd) ? tEnd : std::numeric_limits<double>::max();
    double vTop = 0.0;
    for (const TraceRow& row : result.trace) {
        vTop = std::max({vTop, row.speed, row.maxLinearVelocity});
    }
    for (const Zone& zone : result.zones) {
        vTop = std::max(vTop, zone.limit);
    }
    const Axis timeAxis = makeAxis(tEnd, 10, false);
    const Axis speedAxis = makeAxis(vTop > 0.0 ? vTop * 1.1 : 1.0, 8, true);
    vTop = speedAxis.top;

    const auto x = [&](double t) { return area.left() + t / tEnd * area.width(); };
    const auto y = [&](double v) { return area.bottom() - v / vTop * area.height(); };

    // Zone occupancy and the zone's limit while the TCP is inside.
    for (const ZoneEntry& entry : result.zoneEntries) {
        const double left = x(entry.time);
        const double right = x(entry.exitTime.value_or(tEnd));
        QColor fill = zoneColour(entry.zone);
        fill.setAlpha(45);
        painter.fillRect(QRectF(left, area.top(), std::max(right - left, 1.0), area.height()),
                         fill);
        QPen limitPen(zoneColour(entry.zone), 1.5, Qt::DashLine);
        painter.setPen(limitPen);
        painter.drawLine(QPointF(left, y(entry.limit)), QPointF(right, y(entry.limit)));
    }

    // Grid, ticks and labels.
    painter.setPen(QPen(QColor(225, 225, 225), 1));
    for (const double t : timeAxis.ticks) {
        painter.drawLine(QPointF(x(t), area.top()), QPointF(x(t), area.bottom()));
    }
    for (const double v : speedAxis.ticks) {
        painter.drawLine(QPointF(area.left(), y(v)), QPointF(area.right(), y(v)));
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(area);
    for (const double t : timeAxis.ticks) {
        const QString label = QString::number(t, 'g', 6);
        painter.drawLine(QPointF(x(t), area.bottom()), QPointF(x(t), area.bottom() + 5));
        painter.drawText(QPointF(x(t) - metrics.horizontalAdvance(label) / 2.0,
                                 area.bottom() + 8 + metrics.ascent()),
                         label);
    }
    for (const double v : speedAxis.ticks) {
        const QString label = QString::number(v, 'g', 6);
        painter.drawLine(QPointF(area.left() - 5, y(v)), QPointF(area.left(), y(v)));
        painter.drawText(QPointF(area.left() - 8 - metrics.horizontalAdvance(label),
                                 y(v) + metrics.ascent() / 2.0 - 1),
                         label);
    }
    const QString timeLabel = QStringLiteral("time [s]");
    painter.drawText(
        QPointF(area.center().x() - metrics.horizontalAdvance(timeLabel) / 2.0, height - 15),
        timeLabel);
    const QString speedLabel = QStringLiteral("speed [m/s]");
    painter.save();
    painter.translate(22, area.center().y() + metrics.horizontalAdvance(speedLabel) / 2.0);
    painter.rotate(-90);
    painter.drawText(QPointF(0, 0), speedLabel);
    painter.restore();

    // Curves.
    const QColor speedColour(31, 90, 200);
    const QColor limitColour(210, 40, 40);
    if (!result.trace.empty()) {
        QPainterPath speedPath;
        QPainterPath limitPath;
        speedPath.moveTo(x(result.trace.front().time), y(result.trace.front().speed));
        limitPath.moveTo(x(result.trace.front().time), y(result.trace.front().maxLinearVelocity));
        for (std::size_t i = 1; i < result.trace.size(); ++i) {
            const TraceRow& row = result.trace[i];
            speedPath.lineTo(x(row.time), y(row.speed));
            // The maximum holds for a whole cycle: drawn as steps.
            limitPath.lineTo(x(row.time), y(result.trace[i - 1].maxLinearVelocity));
            limitPath.lineTo(x(row.time), y(row.maxLinearVelocity));
        }
        painter.setClipRect(area.adjusted(0, -2, 0, 0));
        painter.setPen(QPen(limitColour, 1.5));
        painter.drawPath(limitPath);
        painter.setPen(QPen(speedColour, 2));
        painter.drawPath(speedPath);
        painter.setClipping(false);
    } else {
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("no trace"));
    }

    // Title and legend above the chart.
    QFont titleFont = font;
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(area.left(), 26),
                     QStringLiteral("TCP speed and maximum linear velocity"));
    painter.setFont(font);
    double legendX = area.left();
    const double legendY = 52;
    const auto lineItem = [&](const QColor& colour, Qt::PenStyle style, const QString& text) {
        painter.setPen(QPen(colour, 2, style));
        painter.drawLine(QPointF(legendX, legendY - 4), QPointF(legendX + 24, legendY - 4));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(legendX + 30, legendY), text);
        legendX += 30 + metrics.horizontalAdvance(text) + 24;
    };
    lineItem(speedColour, Qt::SolidLine, QStringLiteral("TCP speed"));
    lineItem(limitColour, Qt::SolidLine, QStringLiteral("max linear velocity"));
    for (const Zone& zone : result.zones) {
        QColor fill = zoneColour(zone.number);
        fill.setAlpha(45);
        painter.fillRect(QRectF(legendX, legendY - 12, 24, 14), fill);
        painter.setPen(QPen(zoneColour(zone.number), 1.5, Qt::DashLine));
        painter.drawLine(QPointF(legendX, legendY - 5), QPointF(legendX + 24, legendY - 5));
        painter.setPen(Qt::black);
        const QString text = QStringLiteral("zone %1 (limit %2 m/s)")
                                 .arg(zone.number)
                                 .arg(QString::number(zone.limit, 'g', 4));
        painter.drawText(QPointF(legendX + 30, legendY), text);
        legendX += 30 + metrics.horizontalAdvance(text) + 24;
    }
    painter.end();

    if (!image.save(QString::fromStdString(path), "PNG")) {
        throw std::runtime_error(path + ": cannot write the plot");
    }
}

}  // namespace controller
}  // namespace quarvel
