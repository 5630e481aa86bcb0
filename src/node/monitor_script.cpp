// The monitor thread the node writes into every robot program.
#include <QString>
#include <cmath>

#include "node/reduce_installation_node.h"
#include "node/reduce_log.h"

namespace {

// The controller's language allows 200 local variables in one function. The monitor
// function holds 9 of its own and 6 per zone, its loop 5 more and 2 per zone: 14 + 8 * n, so
// a fragment holds at most 23 zones. The lowest-limit rule adds one local to the loop.
constexpr int kMaxMonitoredZones = ReduceInstallationNode::kMaxMonitoredZones;
static_assert(14 + 1 + 8 * kMaxMonitoredZones <= 200 && 14 + 8 * (kMaxMonitoredZones + 1) > 200,
              "the zone limit follows from the local-variable count");

using Precedence = MonitorSettings::Precedence;
constexpr int kMaxLocalVariables = 200;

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

void writeGeometryFunctions(Writer& w) {
    w.lines({
        "",
        "function p_check_robot_pose()",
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

void writeZoneConstants(Writer& w, int k, const FutureCube& cube) {
    const auto& p = cube.pose;
    const QString pose =
        QString("{%1, %2, %3, %4, %5, %6}")
            .arg(real(p[0]), real(p[1]), real(p[2]), real(p[3]), real(p[4]), real(p[5]));
    w.line(QString::fromUtf8("    -- 立方体%1中心点，在机械臂Base坐标系下的位姿").arg(k));
    w.line(QString("    local center%1 = %2").arg(k).arg(pose));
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

void writeLoopHead(Writer& w, Precedence precedence) {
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
        "            local tcp_speed = getTcpSpeed()",
        "            local tcp_linear_speed = getLinearSpeedMagnitude(tcp_speed)",
        "            local hit_any_cubic = false",
    });
    if (precedence == Precedence::LowestLimit) {
        // The robot may speed up to the maximum in force before the monitor sees it move
        // faster (after a release, or when the program speeds up), and a slow-down judged on
        // the present speed would then start too late. Judged on the higher of the two, no
        // approach is faster than the distance it was planned for.
        w.lines({
            "            -- 按当前速度与当前限速中较大者估算减速触发距离（机器人可能正在加速）",
            "            local brake_distance = (math.max(tcp_linear_speed, applied_tcp_linear) ^ "
            "2) "
            "/ (2 * braking_acc) + math.max(tcp_linear_speed, applied_tcp_linear) * "
            "delay_compensation + distance_margin",
            "            -- 放开限速时，以新限速估算的减速触发距离",
            "            local release_distance = 0.0",
            "            -- 所有命中的立方体中取最低的限速",
            "            target_tcp_linear = tcp_linear_original",
        });
    } else {
        w.lines({
            "            local brake_distance = (tcp_linear_speed * tcp_linear_speed) / (2 * "
            "braking_acc) + tcp_linear_speed * delay_compensation + distance_margin",
        });
    }
    w.blank();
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

void writeDecision(Writer& w, int k, Precedence precedence) {
    const bool everyZone = precedence == Precedence::LowestLimit;
    const QString prefix = k == 1 || everyZone ? QString(12, ' ') : QString(16, ' ');
    if (k == 1 || everyZone) {
        w.line(QString::fromUtf8("            -- 判断tcp是否在立方体%1内").arg(k));
    } else {
        w.line(
            QString::fromUtf8("            -- 只有前面的立方体都未命中时，才判断立方体%1").arg(k));
        w.line("            if (not hit_any_cubic) then");
    }
    const char* body[] = {
        "%1in_cubic%2 = isInCubic(tcp_pose, center%2, size%2)",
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
        "%1if (in_cubic%2 or cubic%2_braking) then",
        "%1    hit_any_cubic = true",
        everyZone ? "%1    target_tcp_linear = math.min(speed%2, target_tcp_linear)"
                  : "%1    target_tcp_linear = math.min(speed%2, tcp_linear_original)",
        "%1end",
    };
    for (const char* templ : body) {
        // Not every body line names the zone, so the placeholders are replaced directly.
        w.line(QString::fromUtf8(templ).replace("%1", prefix).replace("%2", QString::number(k)));
    }
    if (k > 1 && !everyZone) {
        w.line("            end");
    }
    w.blank();
}

// Under the lowest-limit rule a raised maximum is judged before it is sent: a zone the TCP
// approaches, within the braking distance of the new maximum, starts braking now, so the robot
// never speeds up towards a zone it could no longer slow down for. The release then costs one
// set-point, to the lowest limit of those zones.
void writeReleaseCheck(Writer& w, int n) {
    w.lines({
        "            -- 放开限速前：若以新限速已进入正在接近的立方体的减速距离，则先为该立方体减速",
        "            if (target_tcp_linear > applied_tcp_linear + 1e-6) then",
        "                release_distance = (target_tcp_linear * target_tcp_linear) / (2 * "
        "braking_acc) + target_tcp_linear * delay_compensation + distance_margin",
    });
    for (int k = 1; k <= n; ++k) {
        w.line(QString("                if (cubic%1_approaching and not (in_cubic%1 or "
                       "cubic%1_braking) and cubic%1_distance <= release_distance) then")
                   .arg(k));
        w.line(QString("                    cubic%1_braking = true").arg(k));
        w.line(QString("                    target_tcp_linear = math.min(speed%1, "
                       "target_tcp_linear)")
                   .arg(k));
        w.line("                end");
    }
    w.lines({
        "            end",
        "",
    });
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

void writeApplyAndStart(Writer& w) {
    w.lines({
        "            -- 只有目标速度和上次下发的速度不同，才设置下去，避免过于频繁",
        "            if (math.abs(applied_tcp_linear - target_tcp_linear) > 1e-6) then",
        "                textmsg(\"[Cube] Set TCP max linear velocity to \" .. "
        "tostring(target_tcp_linear))",
        "                setTcpMaxLinearVelocity(target_tcp_linear)",
        "                applied_tcp_linear = target_tcp_linear",
        "            end",
        "        else",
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
    if (n > kMaxMonitoredZones) {
        REDUCE_WARNING() << " " << n << " zones exceed the " << kMaxMonitoredZones
                         << " that one program can monitor (the controller allows "
                         << kMaxLocalVariables
                         << " local variables in one function): the controller will not load "
                            "the monitor";
    }
    const Precedence precedence = monitor_.precedence;
    Writer w(*writer);
    writeGeometryFunctions(w);
    for (int k = 1; k <= n; ++k) {
        writeZoneConstants(w, k, zones[k - 1]);
    }
    writeMonitorState(w, monitor_);
    writeLoopHead(w, precedence);
    writeMeasurements(w, n);
    for (int k = 1; k <= n; ++k) {
        writeDecision(w, k, precedence);
    }
    writeRestore(w);
    if (precedence == Precedence::LowestLimit) {
        writeReleaseCheck(w, n);
    }
    writeApplyAndStart(w);
}
