#pragma once

#include <lumo/tarv_scope/feature.h>

#include <QList>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// One speed-reduction zone: a box placed on a reference frame, with a TCP speed limit.
// A plain value; copies share the `feature` object.
struct FutureCube {
    QString name;
    // Live link to the zone's reference frame; never serialised.
    std::shared_ptr<lumo::tarv_scope::Feature> feature;
    // Frame name as read from the stored document, used only to re-link `feature` at load.
    std::string feature_name;
    // Box centre {x, y, z, rx, ry, rz} in the robot base frame (m, rad).
    std::vector<double> pose = std::vector<double>(6, 0.0);
    // Signed face positions along the box's own axes from the reference origin (m).
    double x_plus = 0.0;
    double x_minus = 0.0;
    double y_plus = 0.0;
    double y_minus = 0.0;
    double z_plus = 0.0;
    double z_minus = 0.0;
    bool disable = false;
    bool visible = true;
    int color_idx = 0;
    // TCP linear speed limit inside the zone (m/s).
    double speed = 0.2;

    // Same name, same frame object, and pose, speed and faces within 1e-5, same `disable`.
    // `feature_name`, `visible` and `color_idx` do not count.
    bool operator==(const FutureCube& other) const;
    bool operator!=(const FutureCube& other) const { return !(*this == other); }
};

// JSON form of a zone and of a zone list. None of them throws: errors are logged as
// warnings and the value is left as far as it got.
void to_json(nlohmann::json& j, const FutureCube& cube);
void from_json(const nlohmann::json& j, FutureCube& cube);
void to_json(nlohmann::json& j, const QList<FutureCube>& cubes);
void from_json(const nlohmann::json& j, QList<FutureCube>& cubes);

// Parses a stored zone list. A number beyond the range of a double, which the library would
// reject together with the whole text, becomes a value that the zone reader reports as an
// unreadable member, so that it costs only that member. Throws as nlohmann::json::parse does
// for any other fault; text without such a number is parsed as it is.
nlohmann::json parseStoredZones(const std::string& text);
