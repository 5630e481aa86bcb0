// The trace of a run as CSV.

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

// Writes a run's trace as CSV, one line per row, with a decimal point and six decimals whatever
// locale the stream had. The stream's own formatting is put back afterwards. The path version
// opens the file, delegates to the stream version and throws if opening or writing fails.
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
    // Binary mode keeps the line ends as written on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw std::runtime_error(path + ": cannot open for writing");
    }
    writeTraceCsv(result, out);
    // Pushes out buffered text first, so that the check below also sees a late failure.
    out.flush();
    if (!out) {
        throw std::runtime_error(path + ": cannot write the trace");
    }
}

}  // namespace controller
}  // namespace quarvel
