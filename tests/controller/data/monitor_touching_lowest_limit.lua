
function p_check_robot_pose()
    function getLinearSpeedMagnitude(tcp_speed)
        return math.sqrt(
            tcp_speed[1] * tcp_speed[1] +
            tcp_speed[2] * tcp_speed[2] +
            tcp_speed[3] * tcp_speed[3]
        )
    end

    -- 立方体1中心点，在机械臂Base坐标系下的位姿
    local center1 = {0.400000, 0.000000, 0.300000, 0.000000, 0.000000, 0.000000}
    -- 立方体1中心点的逆，把tcp变换到立方体坐标系
    local center1_inverse = poseInverse(center1)
    -- 立方体1尺寸，长宽高
    local size1 = {0.200000, 0.200000, 0.200000}
    -- 进入立方体1后的目标TCP最大线速度 m/s
    local speed1 = 1.000000 - 0.01
    if (speed1 < 0.01) then speed1 = 0.01 end
    -- 是否在立方体1内
    local in_cubic1 = false
    -- 上个周期是否在立方体1内
    local in_cubic1_last = false

    -- 立方体2中心点，在机械臂Base坐标系下的位姿
    local center2 = {0.600000, 0.000000, 0.300000, 0.000000, 0.000000, 0.000000}
    -- 立方体2中心点的逆，把tcp变换到立方体坐标系
    local center2_inverse = poseInverse(center2)
    -- 立方体2尺寸，长宽高
    local size2 = {0.200000, 0.200000, 0.200000}
    -- 进入立方体2后的目标TCP最大线速度 m/s
    local speed2 = 0.100000 - 0.01
    if (speed2 < 0.01) then speed2 = 0.01 end
    -- 是否在立方体2内
    local in_cubic2 = false
    -- 上个周期是否在立方体2内
    local in_cubic2_last = false

    -- 当前的运行时状态
    local runtime_state = RuntimeState.Stopped
    -- 上个周期的运行时状态
    local runtime_state_last = RuntimeState.Stopped

    -- 原始的 TCP 最大线速度（工程运行开始时记录）
    local tcp_linear_original = 0.0
    -- 原始的 TCP 最大角速度（工程运行开始时记录）
    local tcp_angular_original = 0.0
    -- 当前目标 TCP 最大线速度
    local target_tcp_linear = 0.0
    -- 当前已经下发的 TCP 最大线速度
    local applied_tcp_linear = -1.0
    -- 估算动态减速触发距离时使用的最大减速度 m/s^2
    local braking_acc = 2
    -- 控制周期/下发延迟补偿时间 s
    local delay_compensation = 0.01
    -- 额外的距离安全裕量 m
    local distance_margin = 0.01

    -- 限速阶梯：工程最大速度乘以 ladder_ratio 的整数次幂
    local ladder_ratio = 0.85
    -- 上个周期的tcp位置：两次判断之间tcp可能再前进一个周期的距离
    local tcp_pose_last = nil

    -- cubicSpeedLimit: tcp是否在立方体内，以及在立方体附近的两个速度（与朝向无关）：
    -- allowed: 以 braking_acc 减速、delay_compensation 反应后，仍能在到立方体的距离减去
    -- distance_margin 及下次判断之前tcp可能前进的距离 travel 之内降到立方体限速 speed
    -- 的最高速度，不低于 speed；机器人更快时，反应时间内按 reach_speed 前进
    -- hold: 升速的上限，只看距离：以该速度朝立方体前进 0.1 s 之后仍不超过允许速度
    function cubicSpeedLimit(tcp_pose, center_inverse, size, speed, reach_speed, travel)
        local tcp_in_center = poseTrans(center_inverse, tcp_pose)
        local dx = math.abs(tcp_in_center[1]) - size[1]/2
        local dy = math.abs(tcp_in_center[2]) - size[2]/2
        local dz = math.abs(tcp_in_center[3]) - size[3]/2
        if (dx < 0.0 and dy < 0.0 and dz < 0.0) then
            return true, speed, speed
        end
        if (dx < 0.0) then dx = 0.0 end
        if (dy < 0.0) then dy = 0.0 end
        if (dz < 0.0) then dz = 0.0 end
        local room = math.sqrt(dx * dx + dy * dy + dz * dz) - distance_margin
        local lag = braking_acc * delay_compensation
        local hold_lag = braking_acc * (delay_compensation + 0.1)
        local hold = math.sqrt(hold_lag * hold_lag + speed * speed + 2 * braking_acc * room) - hold_lag
        -- 也包括 nan（距离不足时开方为负）
        if (not (hold > speed)) then
            hold = speed
        end
        local allowed = math.sqrt(lag * lag + speed * speed + 2 * braking_acc * (room - travel)) - lag
        if (reach_speed > allowed) then
            allowed = math.sqrt(speed * speed + 2 * braking_acc * (room - travel - reach_speed * delay_compensation))
        end
        if (not (allowed > speed)) then
            allowed = speed
        end
        return false, allowed, hold
    end

    -- 不高于 v 的最高阶梯限速
    function ladderStep(v)
        if (v >= tcp_linear_original) then
            return tcp_linear_original
        end
        local step = tcp_linear_original * ladder_ratio ^ math.ceil(math.log(v / tcp_linear_original) / math.log(ladder_ratio))
        if (step > v) then
            step = step * ladder_ratio
        end
        return step
    end

    while true do
        sync()

        -- 获取当前的运行时状态
        runtime_state = getRuntimeState()
        -- 如果运行时从 Stopped 变化为 Running，表示工程开始运行
        if (runtime_state_last == RuntimeState.Stopped and runtime_state == RuntimeState.Running) then
            local tcp_speeds = getTcpMaxSpeeds()
            tcp_linear_original = tcp_speeds[1]
            tcp_angular_original = tcp_speeds[2]
            target_tcp_linear = tcp_linear_original
            applied_tcp_linear = tcp_linear_original
        end
        runtime_state_last = runtime_state

        -- 只有在工程运行状态下才判断是否在立方体内，所以手动移动不受影响
        if (runtime_state == RuntimeState.Running) then
            -- 获取当前的tcp位姿与实时速度
            local tcp_pose = getTcpPose()
            -- 新限速生效之前机器人可能保持的速度：当前速度与已下发限速中较大者
            local reach_speed = math.max(getLinearSpeedMagnitude(getTcpSpeed()), applied_tcp_linear)
            -- 上个周期以来tcp前进的距离（上个周期未判断时为0）
            local cycle_travel = 0.0
            if (tcp_pose_last ~= nil) then
                cycle_travel = math.sqrt((tcp_pose[1] - tcp_pose_last[1]) ^ 2 + (tcp_pose[2] - tcp_pose_last[2]) ^ 2 + (tcp_pose[3] - tcp_pose_last[3]) ^ 2)
            end
            tcp_pose_last = tcp_pose
            -- 各立方体的允许速度与速度界中的最低者，及决定允许速度的立方体的限速
            local allowed_tcp_linear = math.huge
            local bound_tcp_linear = math.huge
            local binding_speed = 0.0
            local cubic_allowed = 0.0
            local cubic_bound = 0.0

            -- 立方体1：是否在其内，及其附近的允许速度与速度界
            in_cubic1, cubic_allowed, cubic_bound = cubicSpeedLimit(tcp_pose, center1_inverse, size1, speed1, reach_speed, cycle_travel)
            -- 只处理状态变化的时候，避免设置过于频繁
            if (in_cubic1_last ~= in_cubic1) then
                in_cubic1_last = in_cubic1
                if (in_cubic1) then
                    textmsg("[Cube] Enter cubic1")
                    speedFractionCritical1(true)
                else
                    textmsg("[Cube] Exit cubic1")
                    speedFractionCritical1(false)
                end
            end
            if (cubic_allowed < allowed_tcp_linear) then
                allowed_tcp_linear = cubic_allowed
                binding_speed = speed1
            end
            if (cubic_bound < bound_tcp_linear) then
                bound_tcp_linear = cubic_bound
            end

            -- 立方体2：是否在其内，及其附近的允许速度与速度界
            in_cubic2, cubic_allowed, cubic_bound = cubicSpeedLimit(tcp_pose, center2_inverse, size2, speed2, reach_speed, cycle_travel)
            -- 只处理状态变化的时候，避免设置过于频繁
            if (in_cubic2_last ~= in_cubic2) then
                in_cubic2_last = in_cubic2
                if (in_cubic2) then
                    textmsg("[Cube] Enter cubic2")
                    speedFractionCritical1(true)
                else
                    textmsg("[Cube] Exit cubic2")
                    speedFractionCritical1(false)
                end
            end
            if (cubic_allowed < allowed_tcp_linear) then
                allowed_tcp_linear = cubic_allowed
                binding_speed = speed2
            end
            if (cubic_bound < bound_tcp_linear) then
                bound_tcp_linear = cubic_bound
            end

            -- 降速立即进行：不高于允许速度的最高阶梯，不低于决定它的立方体的限速，不高于工程最大速度
            target_tcp_linear = math.min(math.max(ladderStep(allowed_tcp_linear), binding_speed), tcp_linear_original)
            -- 升速只升到 hold 允许的阶梯：0.1 s 之内不会因靠近立方体再降回（滞回）
            if (target_tcp_linear > applied_tcp_linear) then
                target_tcp_linear = math.max(applied_tcp_linear, math.min(target_tcp_linear, math.max(ladderStep(bound_tcp_linear), binding_speed)))
            end

            -- 只有目标速度和上次下发的速度不同，才设置下去，避免过于频繁
            if (math.abs(applied_tcp_linear - target_tcp_linear) > 1e-6) then
                textmsg("[Cube] Set TCP max linear velocity to " .. tostring(target_tcp_linear))
                setTcpMaxLinearVelocity(target_tcp_linear)
                applied_tcp_linear = target_tcp_linear
            end
        else
            tcp_pose_last = nil
            sync()
        end

        sched.cancel_point()
    end
end

handler_check_robot_pose = nil
handler_check_robot_pose = thread(function()
    p_check_robot_pose()
end, "check_robot_pose")
run(handler_check_robot_pose)

