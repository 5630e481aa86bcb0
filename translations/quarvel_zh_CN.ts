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
</TS>
