// The monitor thread the node writes into every robot program.
#include <QString>
#include <cmath>

#include "node/reduce_installation_node.h"
#include "node/reduce_log.h"

namespace {

// The controller's language allows 200 local variables in one function. Under the
// zone-number rule the monitor function holds 9 of its own and 6 per zone, its loop 5 more and
// 2 per zone: 14 + 8 * n, so a fragment holds at most 23 zones. Under the lowest-limit rule the
// function holds 11 of its own and 6 per zone and the loop 8 more: 19 + 6 * n, at most 30.
constexpr int kMaxLocalVariables = 200;
constexpr int zoneNumberLocals(int n) { return 14 + 8 * n; }
constexpr int lowestLimitLocals(int n) { return 19 + 6 * n; }
constexpr int kMostZoneNumber = ReduceInstallationNode::kMaxMonitoredZones;
constexpr int kMostLowestLimit = ReduceInstallationNode::kMaxMonitoredZonesLowestLimit;
static_assert(zoneNumberLocals(kMostZoneNumber) <= kMaxLocalVariables &&
                  zoneNumberLocals(kMostZoneNumber + 1) > kMaxLocalVariables,
              "the zone limit follows from the local-variable count");
static_assert(lowestLimitLocals(kMostLowestLimit) <= kMaxLocalVariables &&
                  lowestLimitLocals(kMostLowestLimit + 1) > kMaxLocalVariables,
              "the zone limit follows from the local-variable count");

using Precedence = MonitorSettings::Precedence;

// Fixed-point with six decimals whatever the locale (QString::number uses the C locale).
QString real(double value) { return QString::number(value, 'f', 6); }

bool finite(std::initializer_list<double> values) {
    for (double v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

// A zone goes into the script only when the controller can use it: enabled, framed, a
// full pose, a non-zero extent on every axis, and only finite numbers (the controller
// reads "nan" or "inf" as an undefined variable and the monitor thread would die).
bool emitted(const FutureCube& cube) {
    if (cube.disable || cube.pose.size() < 6 || !cube.feature) {
        return false;
    }
    const auto& p = cube.pose;
    const double sx = std::abs(cube.x_plus - cube.x_minus);
    const double sy = std::abs(cube.y_plus - cube.y_minus);
    const double sz = std::abs(cube.z_plus - cube.z_minus);
    // The sizes too: faces near the limits of a double can be apart by more than a double holds.
    if (!finite({p[0], p[1], p[2], p[3], p[4], p[5], cube.x_plus, cube.x_minus, cube.y_plus,
                 cube.y_minus, cube.z_plus, cube.z_minus, cube.speed, sx, sy, sz})) {
        return false;
    }
    return sx > 0 && sy > 0 && sz > 0;
}

class Writer {
public:
    explicit Writer(lumo::tarv_scope::ScriptWriter& writer) : writer_(writer) {}
    void line(const QString& text) { writer_.appendLine(text.toStdString()); }
    void lines(std::initializer_list<const char*> texts) {
        for (const char* text : texts) {
            if (*text == '\0') {
                blank();
            } else {
                line(QString::fromUtf8(text));
            }
        }
    }
    void blank() { writer_.lineFeed(); }

private:
    lumo::tarv_scope::ScriptWriter& writer_;
};

// In the listings below an empty string stands for one blank line.

void writeFunctionHead(Writer& w) {
    w.lines({
        "",
        "function p_check_robot_pose()",
    });
}

void writeSpeedMagnitudeFunction(Writer& w) {
    w.lines({
        "    function getLinearSpeedMagnitude(tcp_speed)",
        "        return math.sqrt(",
        "            tcp_speed[1] * tcp_speed[1] +",
        "            tcp_speed[2] * tcp_speed[2] +",
        "            tcp_speed[3] * tcp_speed[3]",
        "        )",
        "    end",
        "",
    });
}

// The inside, distance and heading tests of the zone-number rule.
void writeGeometryFunctions(Writer& w) {
    w.lines({
        "    -- isInCubic: 检查tcp位置是否在立方体内",
        "    -- tcp_pose: 机械臂tcp位姿 {x,y,z,rx,ry,rz}",
        "    -- center: 立方体中心点 {x,y,z,rx,ry,rz}",
        "    -- size: 立方体尺寸 {length, width, height}",
        "    function isInCubic(tcp_pose, center, size)",
        "        local base_in_center = poseInverse(center)",
        "        -- tcp 在 立方体坐标系下的位姿",
        "        local tcp_in_center = poseTrans(base_in_center, tcp_pose)",
        "        return math.abs(tcp_in_center[1]) < size[1]/2 and math.abs(tcp_in_center[2]) < "
        "size[2]/2 and math.abs(tcp_in_center[3]) < size[3]/2",
        "    end",
        "",
        "    -- 计算tcp到立方体外表面的最短距离；若已在立方体内则返回0",
        "    function distanceToCubicSurface(tcp_pose, center, size)",
        "        local base_in_center = poseInverse(center)",
        "        local tcp_in_center = poseTrans(base_in_center, tcp_pose)",
        "        local dx = math.abs(tcp_in_center[1]) - size[1]/2",
        "        local dy = math.abs(tcp_in_center[2]) - size[2]/2",
        "        local dz = math.abs(tcp_in_center[3]) - size[3]/2",
        "        if (dx < 0.0) then",
        "            dx = 0.0",
        "        end",
        "        if (dy < 0.0) then",
        "            dy = 0.0",
        "        end",
        "        if (dz < 0.0) then",
        "            dz = 0.0",
        "        end",
        "        return math.sqrt(dx * dx + dy * dy + dz * dz)",
        "    end",
        "",
        "    -- 估算tcp是否正在接近立方体，避免离开区域时也触发提前减速",
        "    function isApproachingCubic(tcp_pose, tcp_speed, center, size)",
        "        local lookahead_time = 0.08",
        "        local current_distance = distanceToCubicSurface(tcp_pose, center, size)",
        "        local predicted_pose = {",
        "            tcp_pose[1] + tcp_speed[1] * lookahead_time,",
        "            tcp_pose[2] + tcp_speed[2] * lookahead_time,",
        "            tcp_pose[3] + tcp_speed[3] * lookahead_time,",
        "            tcp_pose[4],",
        "            tcp_pose[5],",
        "            tcp_pose[6]",
        "        }",
        "        local predicted_distance = distanceToCubicSurface(predicted_pose, center, size)",
        "        return predicted_distance < current_distance - 1e-6",
        "    end",
        "",
    });
}

// The pose, size and speed lines of a zone, the same under both rules.
void writeZoneGeometry(Writer& w, int k, const FutureCube& cube, bool withInverse) {
    const auto& p = cube.pose;
    const QString pose =
        QString("{%1, %2, %3, %4, %5, %6}")
            .arg(real(p[0]), real(p[1]), real(p[2]), real(p[3]), real(p[4]), real(p[5]));
    w.line(QString::fromUtf8("    -- 立方体%1中心点，在机械臂Base坐标系下的位姿").arg(k));
    w.line(QString("    local center%1 = %2").arg(k).arg(pose));
    if (withInverse) {
        w.line(QString::fromUtf8("    -- 立方体%1中心点的逆，把tcp变换到立方体坐标系").arg(k));
        w.line(QString("    local center%1_inverse = poseInverse(center%1)").arg(k));
    }
    w.line(QString::fromUtf8("    -- 立方体%1尺寸，长宽高").arg(k));
    w.line(QString("    local size%1 = {%2, %3, %4}")
               .arg(k)
               .arg(real(std::abs(cube.x_plus - cube.x_minus)),
                    real(std::abs(cube.y_plus - cube.y_minus)),
                    real(std::abs(cube.z_plus - cube.z_minus))));
    w.line(QString::fromUtf8("    -- 进入立方体%1后的目标TCP最大线速度 m/s").arg(k));
    w.line(QString("    local speed%1 = %2 - 0.01").arg(k).arg(real(cube.speed)));
    w.line(QString("    if (speed%1 < 0.01) then speed%1 = 0.01 end").arg(k));
    w.line(QString::fromUtf8("    -- 是否在立方体%1内").arg(k));
    w.line(QString("    local in_cubic%1 = false").arg(k));
    w.line(QString::fromUtf8("    -- 上个周期是否在立方体%1内").arg(k));
    w.line(QString("    local in_cubic%1_last = false").arg(k));
}

void writeZoneConstants(Writer& w, int k, const FutureCube& cube) {
    writeZoneGeometry(w, k, cube, false);
    // The early slow-down stays engaged while the TCP keeps approaching. Judged on the
    // braking distance alone it would release as soon as the TCP slows down, and the
    // limit would toggle between the zone speed and the start velocity up to the box.
    w.line(QString::fromUtf8("    -- 正在为立方体%1提前减速（接近期间保持，避免限速来回切换）")
               .arg(k));
    w.line(QString("    local cubic%1_braking = false").arg(k));
    w.blank();
}

void writeMonitorState(Writer& w, const MonitorSettings& settings) {
    const auto setting = [](const char* name, double value) {
        return QString("    local %1 = %2")
            .arg(QString::fromLatin1(name), QString::fromStdString(shortestDecimal(value)));
    };
    w.lines({
        "    -- 当前的运行时状态",
        "    local runtime_state = RuntimeState.Stopped",
        "    -- 上个周期的运行时状态",
        "    local runtime_state_last = RuntimeState.Stopped",
        "",
        "    -- 原始的 TCP 最大线速度（工程运行开始时记录）",
        "    local tcp_linear_original = 0.0",
        "    -- 原始的 TCP 最大角速度（工程运行开始时记录）",
        "    local tcp_angular_original = 0.0",
        "    -- 当前目标 TCP 最大线速度",
        "    local target_tcp_linear = 0.0",
        "    -- 当前已经下发的 TCP 最大线速度",
        "    local applied_tcp_linear = -1.0",
        "    -- 估算动态减速触发距离时使用的最大减速度 m/s^2",
    });
    w.line(setting(MonitorSettings::key(MonitorSettings::BrakingAcc), settings.braking_acc));
    w.lines({"    -- 控制周期/下发延迟补偿时间 s"});
    w.line(setting(MonitorSettings::key(MonitorSettings::DelayCompensation),
                   settings.delay_compensation));
    w.lines({"    -- 额外的距离安全裕量 m"});
    w.line(
        setting(MonitorSettings::key(MonitorSettings::DistanceMargin), settings.distance_margin));
    w.blank();
}

void writeLoopStart(Writer& w) {
    w.lines({
        "    while true do",
        "        sync()",
        "",
        "        -- 获取当前的运行时状态",
        "        runtime_state = getRuntimeState()",
        "        -- 如果运行时从 Stopped 变化为 Running，表示工程开始运行",
        "        if (runtime_state_last == RuntimeState.Stopped and runtime_state == "
        "RuntimeState.Running) then",
        "            local tcp_speeds = getTcpMaxSpeeds()",
        "            tcp_linear_original = tcp_speeds[1]",
        "            tcp_angular_original = tcp_speeds[2]",
        "            target_tcp_linear = tcp_linear_original",
        "            applied_tcp_linear = tcp_linear_original",
        "        end",
        "        runtime_state_last = runtime_state",
        "",
        "        -- 只有在工程运行状态下才判断是否在立方体内，所以手动移动不受影响",
        "        if (runtime_state == RuntimeState.Running) then",
        "            -- 获取当前的tcp位姿与实时速度",
        "            local tcp_pose = getTcpPose()",
    });
}

void writeLoopHead(Writer& w) {
    writeLoopStart(w);
    w.lines({
        "            local tcp_speed = getTcpSpeed()",
        "            local tcp_linear_speed = getLinearSpeedMagnitude(tcp_speed)",
        "            local hit_any_cubic = false",
        "            local brake_distance = (tcp_linear_speed * tcp_linear_speed) / (2 * "
        "braking_acc) + tcp_linear_speed * delay_compensation + distance_margin",
        "",
    });
}

void writeMeasurements(Writer& w, int n) {
    for (int k = 1; k <= n; ++k) {
        w.line(QString("            local cubic%1_distance = distanceToCubicSurface(tcp_pose, "
                       "center%1, size%1)")
                   .arg(k));
    }
    for (int k = 1; k <= n; ++k) {
        w.line(QString("            local cubic%1_approaching = isApproachingCubic(tcp_pose, "
                       "tcp_speed, center%1, size%1)")
                   .arg(k));
    }
    // Keep braking for a zone while the TCP approaches it; release it when the TCP moves
    // away, or once the TCP is more than distance_margin outside the box.
    for (int k = 1; k <= n; ++k) {
        w.line(QString("            cubic%1_braking = (cubic%1_approaching and (cubic%1_braking "
                       "or cubic%1_distance <= brake_distance)) or (cubic%1_braking and "
                       "cubic%1_distance <= distance_margin)")
                   .arg(k));
    }
    w.blank();
}

// The lines of one zone's entry and exit: the flag, the message and the critical-speed call,
// only when the flag changes. `prefix` is the indentation of the block.
void writeEnterExit(Writer& w, int k, const QString& prefix) {
    const char* body[] = {
        "%1-- 只处理状态变化的时候，避免设置过于频繁",
        "%1if (in_cubic%2_last ~= in_cubic%2) then",
        "%1    in_cubic%2_last = in_cubic%2",
        "%1    if (in_cubic%2) then",
        "%1        textmsg(\"[Cube] Enter cubic%2\")",
        "%1        speedFractionCritical1(true)",
        "%1    else",
        "%1        textmsg(\"[Cube] Exit cubic%2\")",
        "%1        speedFractionCritical1(false)",
        "%1    end",
        "%1end",
    };
    for (const char* templ : body) {
        // Not every line names the zone, so the placeholders are replaced directly.
        w.line(QString::fromUtf8(templ).replace("%1", prefix).replace("%2", QString::number(k)));
    }
}

void writeDecision(Writer& w, int k) {
    const QString prefix = k == 1 ? QString(12, ' ') : QString(16, ' ');
    if (k == 1) {
        w.line(QString::fromUtf8("            -- 判断tcp是否在立方体%1内").arg(k));
    } else {
        w.line(
            QString::fromUtf8("            -- 只有前面的立方体都未命中时，才判断立方体%1").arg(k));
        w.line("            if (not hit_any_cubic) then");
    }
    const QString number = QString::number(k);
    w.line(prefix + QString("in_cubic%1 = isInCubic(tcp_pose, center%1, size%1)").arg(number));
    writeEnterExit(w, k, prefix);
    w.line(prefix + QString("if (in_cubic%1 or cubic%1_braking) then").arg(number));
    w.line(prefix + "    hit_any_cubic = true");
    w.line(prefix +
           QString("    target_tcp_linear = math.min(speed%1, tcp_linear_original)").arg(number));
    w.line(prefix + "end");
    if (k > 1) {
        w.line("            end");
    }
    w.blank();
}

void writeRestore(Writer& w) {
    w.lines({
        "            -- 如果没有进入任何立方体，则恢复为原始TCP最大线速度",
        "            if (not hit_any_cubic) then",
        "                target_tcp_linear = tcp_linear_original",
        "            end",
        "",
    });
}

// ---- the lowest-limit rule ----
//
// Every cycle and for every zone, whatever the heading: the highest speed from which the robot,
// braking at braking_acc after delay_compensation, still reaches the zone's limit within the
// distance to the zone less distance_margin. The lowest of these over the zones bounds the
// maximum. A turn, a start near a zone and a zone thinner than one cycle's travel are all
// covered, because the bound depends on where the TCP is, not on where it is heading.
//
// The maximum sent follows a ladder (the program's maximum times whole powers of
// ladder_ratio, one rung 0.85 of the next), so that an approach sends a set-point per rung
// instead of one per cycle. It is lowered at once to the highest rung at or below the bound
// (never below the limit of the zone that sets the bound). It is raised only as far as the
// distance alone allows with 0.1 s more of reaction: a raised maximum then still holds after
// the TCP has run 0.1 s straight at any zone, so no raise is taken back within 0.1 s.

void writeLowestLimitState(Writer& w) {
    w.lines({
        "    -- 限速阶梯：工程最大速度乘以 ladder_ratio 的整数次幂",
        "    local ladder_ratio = 0.85",
        "    -- 上个周期的tcp位置：两次判断之间tcp可能再前进一个周期的距离",
        "    local tcp_pose_last = nil",
        "",
        "    -- cubicSpeedLimit: tcp是否在立方体内，以及在立方体附近的两个速度（与朝向无关）：",
        "    -- allowed: 以 braking_acc 减速、delay_compensation 反应后，仍能在到立方体的距离减去",
        "    -- distance_margin 及下次判断之前tcp可能前进的距离 travel 之内降到立方体限速 speed",
        "    -- 的最高速度，不低于 speed；机器人更快时，反应时间内按 reach_speed 前进",
        "    -- hold: 升速的上限，只看距离：以该速度朝立方体前进 0.1 s 之后仍不超过允许速度",
        "    function cubicSpeedLimit(tcp_pose, center_inverse, size, speed, reach_speed, travel)",
        "        local tcp_in_center = poseTrans(center_inverse, tcp_pose)",
        "        local dx = math.abs(tcp_in_center[1]) - size[1]/2",
        "        local dy = math.abs(tcp_in_center[2]) - size[2]/2",
        "        local dz = math.abs(tcp_in_center[3]) - size[3]/2",
        "        if (dx < 0.0 and dy < 0.0 and dz < 0.0) then",
        "            return true, speed, speed",
        "        end",
        "        if (dx < 0.0) then dx = 0.0 end",
        "        if (dy < 0.0) then dy = 0.0 end",
        "        if (dz < 0.0) then dz = 0.0 end",
        "        local room = math.sqrt(dx * dx + dy * dy + dz * dz) - distance_margin",
        "        local lag = braking_acc * delay_compensation",
        "        local hold_lag = braking_acc * (delay_compensation + 0.1)",
        "        local hold = math.sqrt(hold_lag * hold_lag + speed * speed + 2 * braking_acc * "
        "room) - hold_lag",
        "        -- 也包括 nan（距离不足时开方为负）",
        "        if (not (hold > speed)) then",
        "            hold = speed",
        "        end",
        "        local allowed = math.sqrt(lag * lag + speed * speed + 2 * braking_acc * (room - "
        "travel)) - lag",
        "        if (reach_speed > allowed) then",
        "            allowed = math.sqrt(speed * speed + 2 * braking_acc * (room - travel - "
        "reach_speed * delay_compensation))",
        "        end",
        "        if (not (allowed > speed)) then",
        "            allowed = speed",
        "        end",
        "        return false, allowed, hold",
        "    end",
        "",
        "    -- 不高于 v 的最高阶梯限速",
        "    function ladderStep(v)",
        "        if (v >= tcp_linear_original) then",
        "            return tcp_linear_original",
        "        end",
        "        local step = tcp_linear_original * ladder_ratio ^ math.ceil(math.log(v / "
        "tcp_linear_original) / math.log(ladder_ratio))",
        "        if (step > v) then",
        "            step = step * ladder_ratio",
        "        end",
        "        return step",
        "    end",
        "",
    });
}

void writeLowestLimitLoopHead(Writer& w) {
    writeLoopStart(w);
    w.lines({
        "            -- 新限速生效之前机器人可能保持的速度：当前速度与已下发限速中较大者",
        "            local reach_speed = math.max(getLinearSpeedMagnitude(getTcpSpeed()), "
        "applied_tcp_linear)",
        "            -- 上个周期以来tcp前进的距离（上个周期未判断时为0）",
        "            local cycle_travel = 0.0",
        "            if (tcp_pose_last ~= nil) then",
        "                cycle_travel = math.sqrt((tcp_pose[1] - tcp_pose_last[1]) ^ 2 + "
        "(tcp_pose[2] - tcp_pose_last[2]) ^ 2 + (tcp_pose[3] - tcp_pose_last[3]) ^ 2)",
        "            end",
        "            tcp_pose_last = tcp_pose",
        "            -- 各立方体的允许速度与速度界中的最低者，及决定允许速度的立方体的限速",
        "            local allowed_tcp_linear = math.huge",
        "            local bound_tcp_linear = math.huge",
        "            local binding_speed = 0.0",
        "            local cubic_allowed = 0.0",
        "            local cubic_bound = 0.0",
        "",
    });
}

void writeLowestLimitZone(Writer& w, int k) {
    const QString prefix(12, ' ');
    const QString number = QString::number(k);
    w.line(QString::fromUtf8("            -- 立方体%1：是否在其内，及其附近的允许速度与速度界")
               .arg(k));
    w.line(prefix + QString("in_cubic%1, cubic_allowed, cubic_bound = cubicSpeedLimit(tcp_pose, "
                            "center%1_inverse, size%1, speed%1, reach_speed, cycle_travel)")
                        .arg(number));
    writeEnterExit(w, k, prefix);
    w.line(prefix + "if (cubic_allowed < allowed_tcp_linear) then");
    w.line(prefix + "    allowed_tcp_linear = cubic_allowed");
    w.line(prefix + QString("    binding_speed = speed%1").arg(number));
    w.line(prefix + "end");
    w.line(prefix + "if (cubic_bound < bound_tcp_linear) then");
    w.line(prefix + "    bound_tcp_linear = cubic_bound");
    w.line(prefix + "end");
    w.blank();
}

void writeLowestLimitTarget(Writer& w) {
    w.lines({
        "            -- "
        "降速立即进行：不高于允许速度的最高阶梯，不低于决定它的立方体的限速，不高于工程最大速度",
        "            target_tcp_linear = math.min(math.max(ladderStep(allowed_tcp_linear), "
        "binding_speed), tcp_linear_original)",
        "            -- 升速只升到 hold 允许的阶梯：0.1 s 之内不会因靠近立方体再降回（滞回）",
        "            if (target_tcp_linear > applied_tcp_linear) then",
        "                target_tcp_linear = math.max(applied_tcp_linear, math.min("
        "target_tcp_linear, math.max(ladderStep(bound_tcp_linear), "
        "binding_speed)))",
        "            end",
        "",
    });
}

// `forgetPose`: the lowest-limit rule's cycle travel counts only between cycles it judged.
void writeApplyAndStart(Writer& w, bool forgetPose) {
    w.lines({
        "            -- 只有目标速度和上次下发的速度不同，才设置下去，避免过于频繁",
        "            if (math.abs(applied_tcp_linear - target_tcp_linear) > 1e-6) then",
        "                textmsg(\"[Cube] Set TCP max linear velocity to \" .. "
        "tostring(target_tcp_linear))",
        "                setTcpMaxLinearVelocity(target_tcp_linear)",
        "                applied_tcp_linear = target_tcp_linear",
        "            end",
        "        else",
    });
    if (forgetPose) {
        w.lines({"            tcp_pose_last = nil"});
    }
    w.lines({
        "            sync()",
        "        end",
        "",
        "        sched.cancel_point()",
        "    end",
        "end",
        "",
        "handler_check_robot_pose = nil",
        "handler_check_robot_pose = thread(function()",
        "    p_check_robot_pose()",
        "end, \"check_robot_pose\")",
        "run(handler_check_robot_pose)",
        "",
    });
}

void writeZoneNumberMonitor(Writer& w, const QList<FutureCube>& zones,
                            const MonitorSettings& settings) {
    const int n = zones.size();
    writeFunctionHead(w);
    writeGeometryFunctions(w);
    writeSpeedMagnitudeFunction(w);
    for (int k = 1; k <= n; ++k) {
        writeZoneConstants(w, k, zones[k - 1]);
    }
    writeMonitorState(w, settings);
    writeLoopHead(w);
    writeMeasurements(w, n);
    for (int k = 1; k <= n; ++k) {
        writeDecision(w, k);
    }
    writeRestore(w);
    writeApplyAndStart(w, false);
}

void writeLowestLimitMonitor(Writer& w, const QList<FutureCube>& zones,
                             const MonitorSettings& settings) {
    const int n = zones.size();
    writeFunctionHead(w);
    writeSpeedMagnitudeFunction(w);
    for (int k = 1; k <= n; ++k) {
        writeZoneGeometry(w, k, zones[k - 1], true);
        w.blank();
    }
    writeMonitorState(w, settings);
    writeLowestLimitState(w);
    writeLowestLimitLoopHead(w);
    for (int k = 1; k <= n; ++k) {
        writeLowestLimitZone(w, k);
    }
    writeLowestLimitTarget(w);
    writeApplyAndStart(w, true);
}

}  // namespace

void ReduceInstallationNode::generateScript(
    std::shared_ptr<lumo::tarv_scope::ScriptWriter> writer) {
    if (!writer) {
        return;
    }
    QList<FutureCube> zones;
    for (const auto& cube : cubes_) {
        if (emitted(cube)) {
            zones.append(cube);
        }
    }
    if (zones.isEmpty()) {
        return;
    }
    const int n = zones.size();
    const bool lowestLimit = monitor_.precedence == Precedence::LowestLimit;
    const int most = lowestLimit ? kMostLowestLimit : kMostZoneNumber;
    if (n > most) {
        REDUCE_WARNING() << " " << n << " zones exceed the " << most
                         << " that one program can monitor (the controller allows "
                         << kMaxLocalVariables
                         << " local variables in one function): the controller will not load "
                            "the monitor";
    }
    Writer w(*writer);
    if (lowestLimit) {
        writeLowestLimitMonitor(w, zones, monitor_);
    } else {
        writeZoneNumberMonitor(w, zones, monitor_);
    }
}
