
function p_check_robot_pose()
    -- isInCubic: 检查tcp位置是否在立方体内
    -- tcp_pose: 机械臂tcp位姿 {x,y,z,rx,ry,rz}
    -- center: 立方体中心点 {x,y,z,rx,ry,rz}
    -- size: 立方体尺寸 {length, width, height}
    function isInCubic(tcp_pose, center, size)
        local base_in_center = poseInverse(center)
        -- tcp 在 立方体坐标系下的位姿
        local tcp_in_center = poseTrans(base_in_center, tcp_pose)
        return math.abs(tcp_in_center[1]) < size[1]/2 and math.abs(tcp_in_center[2]) < size[2]/2 and math.abs(tcp_in_center[3]) < size[3]/2
    end

    -- 计算tcp到立方体外表面的最短距离；若已在立方体内则返回0
    function distanceToCubicSurface(tcp_pose, center, size)
        local base_in_center = poseInverse(center)
        local tcp_in_center = poseTrans(base_in_center, tcp_pose)
        local dx = math.abs(tcp_in_center[1]) - size[1]/2
        local dy = math.abs(tcp_in_center[2]) - size[2]/2
        local dz = math.abs(tcp_in_center[3]) - size[3]/2
        if (dx < 0.0) then
            dx = 0.0
        end
        if (dy < 0.0) then
            dy = 0.0
        end
        if (dz < 0.0) then
            dz = 0.0
        end
        return math.sqrt(dx * dx + dy * dy + dz * dz)
    end

    -- 估算tcp是否正在接近立方体，避免离开区域时也触发提前减速
    function isApproachingCubic(tcp_pose, tcp_speed, center, size)
        local lookahead_time = 0.08
        local current_distance = distanceToCubicSurface(tcp_pose, center, size)
        local predicted_pose = {
            tcp_pose[1] + tcp_speed[1] * lookahead_time,
            tcp_pose[2] + tcp_speed[2] * lookahead_time,
            tcp_pose[3] + tcp_speed[3] * lookahead_time,
            tcp_pose[4],
            tcp_pose[5],
            tcp_pose[6]
        }
        local predicted_distance = distanceToCubicSurface(predicted_pose, center, size)
        return predicted_distance < current_distance - 1e-6
    end

    function getLinearSpeedMagnitude(tcp_speed)
        return math.sqrt(
            tcp_speed[1] * tcp_speed[1] +
            tcp_speed[2] * tcp_speed[2] +
            tcp_speed[3] * tcp_speed[3]
        )
    end

    -- 立方体1中心点，在机械臂Base坐标系下的位姿
    local center1 = {0.500000, 0.000000, 0.300000, 0.000000, 0.000000, 0.000000}
    -- 立方体1尺寸，长宽高
    local size1 = {1.000000, 0.200000, 0.200000}
    -- 进入立方体1后的目标TCP最大线速度 m/s
    local speed1 = 0.100000 - 0.01
    if (speed1 < 0.01) then speed1 = 0.01 end
    -- 是否在立方体1内
    local in_cubic1 = false
    -- 上个周期是否在立方体1内
    local in_cubic1_last = false
    -- 正在为立方体1提前减速（接近期间保持，避免限速来回切换）
    local cubic1_braking = false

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
            local tcp_speed = getTcpSpeed()
            local tcp_linear_speed = getLinearSpeedMagnitude(tcp_speed)
            local hit_any_cubic = false
            local brake_distance = (tcp_linear_speed * tcp_linear_speed) / (2 * braking_acc) + tcp_linear_speed * delay_compensation + distance_margin

            local cubic1_distance = distanceToCubicSurface(tcp_pose, center1, size1)
            local cubic1_approaching = isApproachingCubic(tcp_pose, tcp_speed, center1, size1)
            cubic1_braking = (cubic1_approaching and (cubic1_braking or cubic1_distance <= brake_distance)) or (cubic1_braking and cubic1_distance <= distance_margin)

            -- 判断tcp是否在立方体1内
            in_cubic1 = isInCubic(tcp_pose, center1, size1)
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
            if (in_cubic1 or cubic1_braking) then
                hit_any_cubic = true
                target_tcp_linear = math.min(speed1, tcp_linear_original)
            end

            -- 如果没有进入任何立方体，则恢复为原始TCP最大线速度
            if (not hit_any_cubic) then
                target_tcp_linear = tcp_linear_original
            end

            -- 只有目标速度和上次下发的速度不同，才设置下去，避免过于频繁
            if (math.abs(applied_tcp_linear - target_tcp_linear) > 1e-6) then
                textmsg("[Cube] Set TCP max linear velocity to " .. tostring(target_tcp_linear))
                setTcpMaxLinearVelocity(target_tcp_linear)
                applied_tcp_linear = target_tcp_linear
            end
        else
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

