<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MarkerOpearationForm</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>This name is already in use as a script variable and cannot be reused.</source>
        <translation>该名称已被用作脚本变量，不能重复使用。</translation>
    </message>
    <message>
        <source>Error: Variable name already exists.</source>
        <translation>错误：变量名已存在。</translation>
    </message>
    <message>
        <source>Error: The value is between %1 and %2 in length.</source>
        <translation>错误：长度必须在 %1 到 %2 之间。</translation>
    </message>
    <message>
        <source>Error: The value starts with an underline, natural language, or letter.</source>
        <translation>错误：名称必须以下划线、文字字符或字母开头。</translation>
    </message>
    <message>
        <source>Base</source>
        <comment>coordinate</comment>
        <translation>基座</translation>
    </message>
    <message>
        <source>Tool</source>
        <comment>coordinate</comment>
        <translation>工具</translation>
    </message>
    <message>
        <source>Future</source>
        <translation>区域</translation>
    </message>
    <message>
        <source>Base</source>
        <translation>基座</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>in</source>
        <comment>unit_suffix</comment>
        <translation>英寸</translation>
    </message>
    <message>
        <source>mm</source>
        <comment>unit_suffix</comment>
        <translation>mm</translation>
    </message>
    <message>
        <source>in/s</source>
        <comment>unit_suffix</comment>
        <translation>英寸/秒</translation>
    </message>
    <message>
        <source>mm/s</source>
        <comment>unit_suffix</comment>
        <translation>mm/s</translation>
    </message>
    <message>
        <source>mm/s²</source>
        <comment>unit_suffix</comment>
        <translation>mm/s²</translation>
    </message>
    <message>
        <source>in/s²</source>
        <comment>unit_suffix</comment>
        <translation>英寸/秒²</translation>
    </message>
    <message>
        <source>ms</source>
        <comment>unit_suffix</comment>
        <translation>毫秒</translation>
    </message>
    <message>
        <source>Error: %1 must lie above %2 (%3); a zone is at least %4 thick.</source>
        <translation>错误：%1 必须高于 %2（%3）；区域厚度至少为 %4。</translation>
    </message>
    <message>
        <source>Error: %1 must lie below %2 (%3); a zone is at least %4 thick.</source>
        <translation>错误：%1 必须低于 %2（%3）；区域厚度至少为 %4。</translation>
    </message>
</context>
<context>
    <name>ReduceInstallationNodeView</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Robot</source>
        <translation>机器人</translation>
    </message>
    <message>
        <source>Feature</source>
        <translation>区域</translation>
    </message>
    <message>
        <source>(0 of 10)</source>
        <translation>（0/10）</translation>
    </message>
    <message>
        <source>Restrict Elbow:</source>
        <translation>限制肘部：</translation>
    </message>
    <message>
        <source>Copy Coordinate:</source>
        <translation>参考坐标系：</translation>
    </message>
    <message>
        <source>Negative axis position:</source>
        <translation>负方向位置：</translation>
    </message>
    <message>
        <source>Positive axis position:</source>
        <translation>正方向位置：</translation>
    </message>
    <message>
        <source>X-:</source>
        <translation>X-：</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>X+:</source>
        <translation>X+：</translation>
    </message>
    <message>
        <source>Y-:</source>
        <translation>Y-：</translation>
    </message>
    <message>
        <source>Y+:</source>
        <translation>Y+：</translation>
    </message>
    <message>
        <source>Z-:</source>
        <translation>Z-：</translation>
    </message>
    <message>
        <source>Z+:</source>
        <translation>Z+：</translation>
    </message>
    <message>
        <source>Disable:</source>
        <translation>禁用：</translation>
    </message>
    <message>
        <source>color:</source>
        <translation>颜色：</translation>
    </message>
    <message>
        <source>Action: Limit TCP speed.</source>
        <translation>动作：限制 TCP 速度。</translation>
    </message>
    <message>
        <source>m/s</source>
        <translation>m/s</translation>
    </message>
    <message>
        <source>Add Feature</source>
        <translation>添加区域</translation>
    </message>
    <message>
        <source>(%1 of %2)</source>
        <translation>（%1/%2）</translation>
    </message>
    <message>
        <source>Robot braking (all zones):</source>
        <translation>机器人制动（所有区域）：</translation>
    </message>
    <message>
        <source>Deceleration:</source>
        <translation>减速度：</translation>
    </message>
    <message>
        <source>Reaction time:</source>
        <translation>反应时间：</translation>
    </message>
    <message>
        <source>Distance margin:</source>
        <translation>距离裕量：</translation>
    </message>
    <message>
        <source>From %1 %2 the robot starts to slow down %3 %4 before a zone.</source>
        <translation>速度为 %1 %2 时，机器人在区域前 %3 %4 处开始减速。</translation>
    </message>
    <message>
        <source>Where zones overlap:</source>
        <translation>区域重叠处：</translation>
    </message>
    <message>
        <source>the lowest limit applies</source>
        <translation>取最低限速</translation>
    </message>
    <message>
        <source>the lower-numbered zone applies</source>
        <translation>取编号较小区域的限速</translation>
    </message>
</context>
<context>
    <name>ZoneTeachPanel</name>
    <message>
        <source>Teach from robot</source>
        <translation>从机器人示教</translation>
    </message>
    <message>
        <source>Centre here</source>
        <translation>中心设于此处</translation>
    </message>
    <message>
        <source>First corner</source>
        <translation>第一个角点</translation>
    </message>
    <message>
        <source>Opposite corner</source>
        <translation>对角点</translation>
    </message>
    <message>
        <source>Centre taught.</source>
        <translation>中心已示教。</translation>
    </message>
    <message>
        <source>Refused: the zone&apos;s frame does not exist; choose a frame first.</source>
        <translation>已拒绝：区域的坐标系不存在，请先选择坐标系。</translation>
    </message>
    <message>
        <source>Refused: the robot&apos;s TCP is not known.</source>
        <translation>已拒绝：机器人的TCP位置未知。</translation>
    </message>
    <message>
        <source>Refused: a face would lie more than %1 from the frame&apos;s origin.</source>
        <translation>已拒绝：有面将距坐标系原点超过%1。</translation>
    </message>
    <message>
        <source>Refused: the zone has no size; teach its two corners first.</source>
        <translation>已拒绝：区域没有尺寸，请先示教其两个角点。</translation>
    </message>
    <message>
        <source>First corner taught; move the robot to the opposite corner.</source>
        <translation>第一个角点已示教；请将机器人移到对角点。</translation>
    </message>
    <message>
        <source>Refused: teach the first corner first.</source>
        <translation>已拒绝：请先示教第一个角点。</translation>
    </message>
    <message>
        <source>Corners taught.</source>
        <translation>角点已示教。</translation>
    </message>
    <message>
        <source>Refused: the two corners give a box of no size.</source>
        <translation>已拒绝：两个角点构成的长方体没有尺寸。</translation>
    </message>
    <message>
        <source>Refused: the zone could not be placed there.</source>
        <translation>已拒绝：无法将区域放在该处。</translation>
    </message>
    <message>
        <source>TCP in the zone&apos;s frame:</source>
        <translation>TCP在区域坐标系中的位置：</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>TCP in the zone&apos;s frame (%1):</source>
        <translation>TCP在区域坐标系中的位置（%1）：</translation>
    </message>
</context>
</TS>
