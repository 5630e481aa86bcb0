#pragma once

// Sampled paths among clusters of zones, for the tests that try the monitor on paths it was not
// designed for: a zone among neighbours, and programs that turn into it, start near it, run
// straight at it (thin ones too) or clip its edges.

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "quarvel/controller/simulator.h"

namespace testpaths {

using Vec = std::array<double, 3>;
using quarvel::controller::Program;

struct PathBox {
    Vec centre, half;
    double speed;
};

inline Vec along(const Vec& from, const Vec& direction, double distance) {
    return {from[0] + direction[0] * distance, from[1] + direction[1] * distance,
            from[2] + direction[2] * distance};
}

inline Vec unitVector(const Vec& v) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / n, v[1] / n, v[2] / n};
}

inline bool insideAny(const std::vector<PathBox>& boxes, const Vec& p) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const PathBox& b) {
        return std::abs(p[0] - b.centre[0]) < b.half[0] &&
               std::abs(p[1] - b.centre[1]) < b.half[1] && std::abs(p[2] - b.centre[2]) < b.half[2];
    });
}

inline double boxDistance(const PathBox& b, const Vec& p) {
    double sum = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
        const double d = std::max(std::abs(p[i] - b.centre[i]) - b.half[i], 0.0);
        sum += d * d;
    }
    return std::sqrt(sum);
}

class PathSampler {
public:
    explicit PathSampler(unsigned seed) : rng_(seed) {}

    // A zone at (0.5, 0, 0.3), 1 mm to 10 cm thin along one axis when asked, among 0 to 4
    // neighbours 0.1 to 0.45 m off its faces; the watched zone first.
    std::vector<PathBox> cluster(bool thin) {
        const Vec centre = {0.5, 0.0, 0.3};
        std::vector<PathBox> boxes;
        PathBox watched{centre,
                        {uniform(0.05, 0.15), uniform(0.05, 0.15), uniform(0.05, 0.15)},
                        uniform(0.05, 0.5)};
        if (thin) {
            watched.half[axis()] = 0.5 * 0.001 * std::pow(100.0, unit());
        }
        boxes.push_back(watched);
        const int neighbours = pick(5);
        for (int n = 0; n < neighbours; ++n) {
            const std::size_t a = axis();
            PathBox b{centre,
                      {uniform(0.05, 0.15), uniform(0.05, 0.15), uniform(0.05, 0.15)},
                      uniform(0.05, 1.0)};
            b.centre[a] += sign() * (watched.half[a] + uniform(0.1, 0.45) + b.half[a]);
            boxes.push_back(b);
        }
        return boxes;
    }

    // A program of 2 to 4 linear moves at up to 1.5 m/s into the cluster's first zone: along a
    // face within its slow-down distance and a turn in ("turn"), from rest 1 to 30 cm from it
    // ("start near"), straight at it from 0.4 to 1.2 m ("straight"), or at a point within 5 mm
    // of an edge or a corner ("edge"); on through it and 0.3 m beyond.
    Program path(const std::vector<PathBox>& boxes, const std::string& kind) {
        const PathBox& watched = boxes.front();
        const Vec& centre = watched.centre;
        std::vector<Vec> points;
        Vec target = centre;
        for (std::size_t i = 0; i < 3; ++i) {
            target[i] += uniform(-0.9, 0.9) * watched.half[i];
        }
        if (kind == "turn") {
            const std::size_t a = axis();
            const double side = sign();
            const std::size_t run = (a + 1 + static_cast<std::size_t>(pick(2))) % 3;
            Vec corner = target;
            corner[a] = centre[a] + side * (watched.half[a] + uniform(0.01, 0.3));
            Vec start = corner;
            start[run] += sign() * uniform(0.3, 0.8);
            if (unit() < 0.5) {
                Vec before = start;
                for (double& c : before) {
                    c += uniform(-0.3, 0.3);
                }
                points.push_back(before);
            }
            points.push_back(start);
            points.push_back(corner);
        } else if (kind == "start near") {
            Vec start{};
            do {
                const Vec direction = unitVector({uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)});
                start = along(target, direction, 0.05);
                while (boxDistance(watched, start) < 1e-9) {
                    start = along(start, direction, 0.01);
                }
                start = along(start, direction, uniform(0.01, 0.3));
            } while (insideAny(boxes, start));
            points.push_back(start);
        } else {
            if (kind == "edge") {
                const int faces = 2 + pick(2);  // an edge, or a corner
                for (int f = 0; f < faces; ++f) {
                    const std::size_t a = axis();
                    target[a] = centre[a] + sign() * (watched.half[a] - uniform(0.0005, 0.005));
                }
            }
            Vec start{};
            do {
                const Vec direction = unitVector({uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)});
                start = along(target, direction, uniform(0.4, 1.2));
            } while (insideAny(boxes, start));
            points.push_back(start);
            if (unit() < 0.5) {
                Vec bend = start;
                for (std::size_t i = 0; i < 3; ++i) {
                    bend[i] += 0.5 * (target[i] - start[i]) + uniform(-0.1, 0.1);
                }
                if (!insideAny(boxes, bend)) {
                    points.push_back(bend);
                }
            }
        }
        const Vec last = points.back();
        const Vec direction =
            unitVector({target[0] - last[0], target[1] - last[1], target[2] - last[2]});
        double through = 0.0;
        for (std::size_t i = 0; i < 3; ++i) {
            through += std::abs(direction[i]) * 2 * watched.half[i];
        }
        points.push_back(along(target, direction, through + 0.3));
        Program program;
        program.acceleration = uniform(2.5, 10.0);
        program.start = {points[0][0], points[0][1], points[0][2], 0, 0, 0};
        for (std::size_t i = 1; i < points.size(); ++i) {
            const double speed = unit() < 0.25 ? 1.5 : uniform(0.3, 1.5);
            program.moves.push_back({{points[i][0], points[i][1], points[i][2], 0, 0, 0}, speed});
        }
        return program;
    }

private:
    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }
    double uniform(double low, double high) { return low + (high - low) * unit(); }
    int pick(int n) { return std::min(static_cast<int>(unit() * n), n - 1); }
    std::size_t axis() { return static_cast<std::size_t>(pick(3)); }
    double sign() { return unit() < 0.5 ? -1.0 : 1.0; }
    std::mt19937 rng_;
};

}  // namespace testpaths
