<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>InstallationDocument</name>
    <message>
        <source>line %1, column %2</source>
        <translation>第 %1 行第 %2 列</translation>
    </message>
    <message>
        <source>not valid JSON at %1: %2</source>
        <translation>不是有效的 JSON，位于%1：%2</translation>
    </message>
</context>
<context>
    <name>ProgramCheck</name>
    <message>
        <source>Cancelled before every program had run.</source>
        <translation>在所有程序运行完之前已取消。</translation>
    </message>
    <message>
        <source>No zone is written into the program: there is nothing to check.</source>
        <translation>没有区域写入程序：无需检查。</translation>
    </message>
    <message>
        <source>Every program holds: no program entered a zone above its limit at any speed override.</source>
        <translation>所有程序均通过：在任何速度倍率下，都没有程序以超过限速的速度进入区域。</translation>
    </message>
    <message>
        <source>NOT HELD: %1 of %2 programs entered a zone above its limit.</source>
        <translation>未通过：%2 个程序中有 %1 个以超过限速的速度进入区域。</translation>
    </message>
    <message>
        <source>NOT HELD: the controller stopped %1 of %2 programs before their end.</source>
        <translation>未通过：%2 个程序中有 %1 个在结束之前被控制器停止。</translation>
    </message>
    <message>
        <source>%1 at %2: %3</source>
        <translation>%1（倍率 %2）：%3</translation>
    </message>
    <message>
        <source>%1 at %2: the controller stopped the script: %3</source>
        <translation>%1（倍率 %2）：控制器停止了脚本：%3</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>TCP speed and maximum linear velocity</source>
        <translation>TCP 速度与最大线速度</translation>
    </message>
    <message>
        <source>TCP speed</source>
        <translation>TCP 速度</translation>
    </message>
    <message>
        <source>Max. linear velocity</source>
        <translation>最大线速度</translation>
    </message>
    <message>
        <source>Set-point sent</source>
        <translation>已发送的设定值</translation>
    </message>
    <message>
        <source>time (s)</source>
        <translation>时间 (s)</translation>
    </message>
    <message>
        <source>m/s</source>
        <translation>m/s</translation>
    </message>
    <message>
        <source>Zone %1 entry</source>
        <translation>进入区域 %1</translation>
    </message>
    <message>
        <source>TCP speed, earlier runs</source>
        <translation>TCP 速度（之前的运行）</translation>
    </message>
    <message>
        <source>mm</source>
        <comment>unit_suffix</comment>
        <translation>mm</translation>
    </message>
    <message>
        <source>in</source>
        <comment>unit_suffix</comment>
        <translation>英寸</translation>
    </message>
    <message>
        <source>mm/s</source>
        <comment>unit_suffix</comment>
        <translation>mm/s</translation>
    </message>
    <message>
        <source>in/s</source>
        <comment>unit_suffix</comment>
        <translation>英寸/秒</translation>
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
    <name>ZoneCheck</name>
    <message>
        <source>no frame named &quot;%1&quot;</source>
        <translation>没有名为“%1”的坐标系</translation>
    </message>
    <message>
        <source>values that are not finite numbers</source>
        <translation>数值不是有限数</translation>
    </message>
    <message>
        <source>a face of zero size</source>
        <translation>某个面的尺寸为零</translation>
    </message>
    <message>
        <source>the program does not hold it</source>
        <translation>程序中没有该区域</translation>
    </message>
    <message>
        <source>its speed %1 m/s is outside %2 to %3 m/s</source>
        <translation>其速度 %1 m/s 超出 %2 至 %3 m/s</translation>
    </message>
    <message>
        <source>(not a number)</source>
        <translation>（不是数字）</translation>
    </message>
    <message>
        <source>its face %1 at %2 m is beyond %3 m of its frame</source>
        <translation>其面 %1 位于 %2 m，超出其坐标系 %3 m 范围</translation>
    </message>
    <message>
        <source>%1 (zone %2)</source>
        <translation>%1（区域 %2）</translation>
    </message>
    <message>
        <source>The robot brakes at %1 m/s^2 after %2 s, beyond what the node&apos;s page takes (braking deceleration %3 to %4 m/s^2, reaction time up to %5 s).</source>
        <translation>机器人在 %2 s 后以 %1 m/s^2 制动，超出节点页面可输入的范围（制动减速度 %3 至 %4 m/s^2，响应时间最多 %5 s）。</translation>
    </message>
    <message>
        <source>Enter %1 m/s^2 and %2 s with a distance margin of %3 m instead: the monitor then slows down early enough up to %4 m/s.</source>
        <translation>请改为输入 %1 m/s^2 和 %2 s，并将距离裕量设为 %3 m：这样在 %4 m/s 以内监控都能及时减速。</translation>
    </message>
    <message>
        <source>No margin the page takes covers it at %1 m/s: enter %2 m/s^2, %3 s and a distance margin of %4 m, and keep the TCP at or below %5 m/s.</source>
        <translation>在 %1 m/s 时页面可输入的任何裕量都不足：请输入 %2 m/s^2、%3 s 和 %4 m 的距离裕量，并使 TCP 速度不超过 %5 m/s。</translation>
    </message>
    <message>
        <source>Enter the robot&apos;s figures on the node&apos;s page: braking deceleration %1 m/s^2 and reaction time %2 s (the installation has %3 m/s^2 and %4 s).</source>
        <translation>请在节点页面输入机器人的数值：制动减速度 %1 m/s^2，响应时间 %2 s（安装设置中为 %3 m/s^2 和 %4 s）。</translation>
    </message>
    <message>
        <source>The installation already plans with the robot&apos;s braking; raise its distance margin from %1 m to the page&apos;s largest, %2 m, and lower the robot&apos;s highest speed: %3 m would be needed.</source>
        <translation>安装设置已按机器人的制动数值规划；请将距离裕量从 %1 m 提高到页面允许的最大值 %2 m，并降低机器人的最高速度：否则需要 %3 m。</translation>
    </message>
    <message>
        <source>The installation already plans with the robot&apos;s braking; raise its distance margin from %1 m to %2 m.</source>
        <translation>安装设置已按机器人的制动数值规划；请将距离裕量从 %1 m 提高到 %2 m。</translation>
    </message>
    <message>
        <source>Overlap: %1 (zone %2) overlaps %3 (zone %4) and comes first, so its looser limit applies where they overlap.</source>
        <translation>重叠：%1（区域 %2）与 %3（区域 %4）重叠且排在前面，因此重叠处采用其较宽松的限速。</translation>
    </message>
    <message>
        <source>%1 (zone %2) lies outside what the node&apos;s page takes: %3.</source>
        <translation>%1（区域 %2）超出节点页面可输入的范围：%3。</translation>
    </message>
    <message>
        <source>%1 is enabled but left out of the program: %2.</source>
        <translation>%1 已启用，但未写入程序：%2。</translation>
    </message>
    <message>
        <source>Some approaches could not be run: %1</source>
        <translation>部分接近无法运行：%1</translation>
    </message>
    <message>
        <source>Cancelled before every approach had run.</source>
        <translation>在所有接近运行完之前已取消。</translation>
    </message>
    <message>
        <source>NOT HELD: %1 enabled zones cannot be checked as stored.</source>
        <translation>未通过：%1 个已启用的区域按其存储的数值无法检查。</translation>
    </message>
    <message>
        <source>none of its approaches ran</source>
        <translation>它的接近一次也没有运行</translation>
    </message>
    <message>
        <source>none of its approaches ran, as the program could not be run</source>
        <translation>程序无法运行，它的接近一次也没有运行</translation>
    </message>
    <message>
        <source>none of its %1 approaches reached its inside</source>
        <translation>它的 %1 次接近都没有进入其内部</translation>
    </message>
    <message>
        <source>NOT HELD: %1 zones of the program could not be judged.</source>
        <translation>未通过：程序中有 %1 个区域无法判定。</translation>
    </message>
    <message>
        <source>%1 (zone %2) could not be judged: %3.</source>
        <translation>%1（区域 %2）无法判定：%3。</translation>
    </message>
    <message>
        <source>its stored values could not all be read as they are; the program watches it with a limit of %1 m/s</source>
        <translation>其存储的数值无法全部按原样读取；程序以 %1 m/s 的限速监视它</translation>
    </message>
    <message>
        <source>its &quot;cubes&quot; text holds %1, not a list of zones</source>
        <translation>其 &quot;cubes&quot; 文本中是 %1，而不是区域列表</translation>
    </message>
    <message>
        <source>its &quot;cubes&quot; text is not valid JSON: %1</source>
        <translation>其 &quot;cubes&quot; 文本不是有效的 JSON：%1</translation>
    </message>
    <message>
        <source>NOT HELD: the stored zone list cannot be read.</source>
        <translation>未通过：无法读取存储的区域列表。</translation>
    </message>
    <message>
        <source>The stored zone list cannot be read: %1. The node loads no zone from it, so no zone is monitored.</source>
        <translation>无法读取存储的区域列表：%1。节点不会从中载入任何区域，因此没有区域受到监视。</translation>
    </message>
    <message>
        <source>The robot brakes at %1 after %2, beyond what the node&apos;s page takes (braking deceleration %3 to %4, reaction time up to %5).</source>
        <translation>机器人在 %2 后以 %1 制动，超出节点页面可输入的范围（制动减速度 %3 至 %4，反应时间最多 %5）。</translation>
    </message>
    <message>
        <source>Enter %1 and %2 with a distance margin of %3 instead: the monitor then slows down early enough up to %4.</source>
        <translation>请改为输入 %1 和 %2，并将距离裕量设为 %3：这样在 %4 以内监控都能及时减速。</translation>
    </message>
    <message>
        <source>No margin the page takes covers it at %1: enter %2, %3 and a distance margin of %4, and keep the TCP at or below %5.</source>
        <translation>在 %1 时页面可输入的任何裕量都不足：请输入 %2、%3 和 %4 的距离裕量，并使 TCP 速度不超过 %5。</translation>
    </message>
    <message>
        <source>Enter the robot&apos;s figures on the node&apos;s page: braking deceleration %1 and reaction time %2 (the installation has %3 and %4).</source>
        <translation>请在节点页面输入机器人的数值：制动减速度 %1，反应时间 %2（安装设置中为 %3 和 %4）。</translation>
    </message>
    <message>
        <source>The installation already plans with the robot&apos;s braking; raise its distance margin from %1 to the page&apos;s largest, %2, and lower the robot&apos;s highest speed: %3 would be needed.</source>
        <translation>安装设置已按机器人的制动数值规划；请将距离裕量从 %1 提高到页面允许的最大值 %2，并降低机器人的最高速度：否则需要 %3。</translation>
    </message>
    <message>
        <source>The installation already plans with the robot&apos;s braking; raise its distance margin from %1 to %2.</source>
        <translation>安装设置已按机器人的制动数值规划；请将距离裕量从 %1 提高到 %2。</translation>
    </message>
    <message>
        <source>Every zone holds: no approach entered a zone above its limit.</source>
        <translation>所有区域均有效：没有接近以超过限速的速度进入区域。</translation>
    </message>
    <message>
        <source>NOT HELD: %1 of %2 approaches entered a zone above its limit.</source>
        <translation>未通过：%2 次接近中有 %1 次以超过限速的速度进入区域。</translation>
    </message>
    <message>
        <source>%1: %2 approaches entered above the limit while the looser limit of %3 was in force, a zone with a lower number that applies first. Choose &quot;the lowest limit applies&quot; under &quot;Where zones overlap:&quot; on the node&apos;s page, or renumber the zones so that %1 comes before %3.</source>
        <translation>%1：%2 次接近在%3的较宽松限速生效时以超过限速的速度进入；该区域编号更小，优先生效。请在节点页面的“区域重叠处：”中选择“取最低限速”，或重新编号，使%1排在%3之前。</translation>
    </message>
    <message>
        <source>%1: %2 approaches entered above the limit after the robot sped up on leaving %3. Choose &quot;the lowest limit applies&quot; under &quot;Where zones overlap:&quot; on the node&apos;s page, which keeps the speed down between such zones, or move the zones further apart.</source>
        <translation>%1：%2 次接近在机器人离开 %3 后加速，以超过限速的速度进入。请在节点页面的“区域重叠处：”中选择“取最低限速”，它会在这类区域之间保持低速；或将区域移得更远。</translation>
    </message>
    <message>
        <source>%1: %2 approaches entered above the limit because the TCP was not heading for the zone from beyond its slow-down distance (it turned towards it, or away and back, started near it or was still speeding up close to it), and &quot;the lower-numbered zone applies&quot; slows down only for a zone the TCP heads for. Choose &quot;the lowest limit applies&quot; under &quot;Where zones overlap:&quot; on the node&apos;s page: it slows down by distance, whatever the heading.</source>
        <translation>%1：%2 次接近以超过限速的速度进入，因为 TCP 并非从减速距离之外朝该区域驶来（它转向该区域，或先离开再折回，在其附近起步，或在其附近仍在加速），而“编号较小的区域优先”只为 TCP 正朝向的区域减速。请在节点页面的“区域重叠处：”中选择“取最低限速”：它按距离减速，与朝向无关。</translation>
    </message>
    <message>
        <source>%1: %2 approaches entered above the limit after the monitor&apos;s look-ahead passed beyond the zone, which is shorter along their path than 0.08 s of travel (a thin zone, or an edge or a corner clipped), and gave its slow-down back before the face. Choose &quot;the lowest limit applies&quot; under &quot;Where zones overlap:&quot; on the node&apos;s page, which judges the zone by its distance.</source>
        <translation>%1：%2 次接近以超过限速的速度进入：监控的预判越过了该区域（沿其路径比 0.08 s 的行程更短：薄区域，或擦过边或角），在到达表面之前就取消了减速。请在节点页面的“区域重叠处：”中选择“取最低限速”，它按距离判断区域。</translation>
    </message>
    <message>
        <source>%1: %2 approaches entered above the limit with only its own slow-down acting: the braking figures do not match the robot.</source>
        <translation>%1：%2 次接近在只有本区域自身减速起作用时以超过限速的速度进入：制动数值与机器人不符。</translation>
    </message>
    <message>
        <source>%1: entries above the limit: %2, while the looser limit of %3 was in force, a zone with a lower number that applies first. Choose &quot;the lowest limit applies&quot; under &quot;Where zones overlap:&quot; on the node&apos;s page, or renumber the zones so that %1 comes before %3.</source>
        <translation>%1：超过限速的进入：%2 次，发生在%3的较宽松限速生效时；该区域编号更小，优先生效。请在节点页面的“区域重叠处：”中选择“取最低限速”，或重新编号，使%1排在%3之前。</translation>
    </message>
    <message>
        <source>%1: entries above the limit: %2, after the robot sped up on leaving %3. Choose &quot;the lowest limit applies&quot; under &quot;Where zones overlap:&quot; on the node&apos;s page, which keeps the speed down between such zones, or move the zones further apart.</source>
        <translation>%1：超过限速的进入：%2 次，发生在机器人离开 %3 后加速之后。请在节点页面的“区域重叠处：”中选择“取最低限速”，它会在这类区域之间保持低速；或将区域移得更远。</translation>
    </message>
    <message>
        <source>%1: entries above the limit: %2, because the TCP was not heading for the zone from beyond its slow-down distance (it turned towards it, or away and back, started near it or was still speeding up close to it), and &quot;the lower-numbered zone applies&quot; slows down only for a zone the TCP heads for. Choose &quot;the lowest limit applies&quot; under &quot;Where zones overlap:&quot; on the node&apos;s page: it slows down by distance, whatever the heading.</source>
        <translation>%1：超过限速的进入：%2 次，因为 TCP 并非从减速距离之外朝该区域驶来（它转向该区域，或先离开再折回，在其附近起步，或在其附近仍在加速），而“编号较小的区域优先”只为 TCP 正朝向的区域减速。请在节点页面的“区域重叠处：”中选择“取最低限速”：它按距离减速，与朝向无关。</translation>
    </message>
    <message>
        <source>%1: entries above the limit: %2, after the monitor&apos;s look-ahead passed beyond the zone, which is shorter along the path than 0.08 s of travel (a thin zone, or an edge or a corner clipped), and gave its slow-down back before the face. Choose &quot;the lowest limit applies&quot; under &quot;Where zones overlap:&quot; on the node&apos;s page, which judges the zone by its distance.</source>
        <translation>%1：超过限速的进入：%2 次：监控的预判越过了该区域（沿路径比 0.08 s 的行程更短：薄区域，或擦过边或角），在到达表面之前就取消了减速。请在节点页面的“区域重叠处：”中选择“取最低限速”，它按距离判断区域。</translation>
    </message>
    <message>
        <source>%1: entries above the limit: %2, with only its own slow-down acting: the braking figures do not match the robot.</source>
        <translation>%1：超过限速的进入：%2 次，只有本区域自身减速起作用：制动数值与机器人不符。</translation>
    </message>
</context>
<context>
    <name>quarvel::host::FramesDialog</name>
    <message>
        <source>Frames</source>
        <translation>坐标系</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>坐标系</translation>
    </message>
    <message>
        <source>Frame %1: every value must be a finite number.</source>
        <translation>坐标系 %1：每个值都必须是有限数值。</translation>
    </message>
</context>
<context>
    <name>quarvel::host::JointsPanel</name>
    <message>
        <source>Home</source>
        <translation>原点</translation>
    </message>
    <message>
        <source>J%1</source>
        <translation>J%1</translation>
    </message>
    <message>
        <source>Tool: x %1, y %2, z %3 mm; rx %4, ry %5, rz %6</source>
        <translation>工具：x %1，y %2，z %3 mm；rx %4，ry %5，rz %6</translation>
    </message>
</context>
<context>
    <name>quarvel::host::KeypadDialog</name>
    <message>
        <source>Number</source>
        <translation>数字键盘</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>文本键盘</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Enter a number.</source>
        <translation>请输入数字。</translation>
    </message>
    <message>
        <source>New name for %1</source>
        <translation>%1 的新名称</translation>
    </message>
    <message>
        <source>%1: %2 to %3</source>
        <translation>%1：%2 至 %3</translation>
    </message>
    <message>
        <source>%1: %2 to %3 %4</source>
        <translation>%1：%2 至 %3 %4</translation>
    </message>
    <message>
        <source>Capitals</source>
        <translation>大写</translation>
    </message>
    <message>
        <source>Error: The value is between %1 and %2 %3.</source>
        <translation>错误：数值应在 %1 与 %2 %3 之间。</translation>
    </message>
    <message>
        <source>Enter a text.</source>
        <translation>请输入文本。</translation>
    </message>
    <message>
        <source>space</source>
        <translation>空格</translation>
    </message>
    <message>
        <source>Not allowed here: %1.</source>
        <translation>此处不允许：%1。</translation>
    </message>
    <message>
        <source>This value is not accepted.</source>
        <translation>不接受此数值。</translation>
    </message>
    <message>
        <source>This text is not accepted.</source>
        <translation>不接受此文本。</translation>
    </message>
    <message>
        <source>A number has one &apos;.&apos;: this one has more.</source>
        <translation>一个数只有一个 &apos;.&apos;：这里有多个。</translation>
    </message>
    <message>
        <source>&apos;,&apos; is not a key of this keypad: use &apos;.&apos;</source>
        <translation>&apos;,&apos; 不是此键盘上的键：请用 &apos;.&apos;</translation>
    </message>
    <message>
        <source>&apos;-&apos; is not a key of this keypad: use &apos;%1&apos; to change the sign.</source>
        <translation>&apos;-&apos; 不是此键盘上的键：请用 &apos;%1&apos; 改变正负号。</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a key of this keypad: enter the number in full, without an exponent.</source>
        <translation>&apos;%1&apos; 不是此键盘上的键：请完整输入数字，不用指数。</translation>
    </message>
    <message>
        <source>A space is not a key of this keypad.</source>
        <translation>空格不是此键盘上的键。</translation>
    </message>
    <message>
        <source>An invisible character (U+%1) is not a key of this keypad.</source>
        <translation>不可见字符 (U+%1) 不是此键盘上的键。</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a key of this keypad.</source>
        <translation>&apos;%1&apos; 不是此键盘上的键。</translation>
    </message>
    <message>
        <source>Capitals locked</source>
        <translation>大写锁定</translation>
    </message>
</context>
<context>
    <name>quarvel::host::PendantWindow</name>
    <message>
        <source>Installation</source>
        <translation>安装设置</translation>
    </message>
    <message>
        <source>Select a node of the installation.</source>
        <translation>请在安装设置中选择一个节点。</translation>
    </message>
    <message>
        <source>Program run</source>
        <translation>程序运行</translation>
    </message>
    <message>
        <source>Run program</source>
        <translation>运行程序</translation>
    </message>
    <message>
        <source>&amp;Installation</source>
        <translation>安装设置(&amp;I)</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>打开(&amp;O)...</translation>
    </message>
    <message>
        <source>Open installation</source>
        <translation>打开安装设置</translation>
    </message>
    <message>
        <source>Installations (*.json)</source>
        <translation>安装设置 (*.json)</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>Save &amp;as...</source>
        <translation>另存为(&amp;A)...</translation>
    </message>
    <message>
        <source>Save installation</source>
        <translation>保存安装设置</translation>
    </message>
    <message>
        <source>&amp;Frames...</source>
        <translation>坐标系(&amp;F)...</translation>
    </message>
    <message>
        <source>&amp;Units</source>
        <translation>单位(&amp;U)</translation>
    </message>
    <message>
        <source>Millimetres</source>
        <translation>毫米</translation>
    </message>
    <message>
        <source>Inches</source>
        <translation>英寸</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <source>&amp;Program</source>
        <translation>程序(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Run program...</source>
        <translation>运行程序(&amp;R)...</translation>
    </message>
    <message>
        <source>Programs (*.json)</source>
        <translation>程序 (*.json)</translation>
    </message>
    <message>
        <source>(new installation)</source>
        <translation>（新安装设置）</translation>
    </message>
    <message>
        <source>Quarvel pendant - %1[*]</source>
        <translation>Quarvel 示教器 - %1[*]</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>英寸</translation>
    </message>
    <message>
        <source>millimetres</source>
        <translation>毫米</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>坐标系</translation>
    </message>
    <message>
        <source>Unsaved changes</source>
        <translation>未保存的更改</translation>
    </message>
    <message>
        <source>The installation has unsaved changes. Save them?</source>
        <translation>安装设置有未保存的更改。是否保存？</translation>
    </message>
    <message>
        <source>&amp;Check zones...</source>
        <translation>检查区域(&amp;C)...</translation>
    </message>
    <message>
        <source>Check &amp;after every change</source>
        <translation>每次更改后检查(&amp;A)</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>Open the node</source>
        <translation>打开节点</translation>
    </message>
    <message>
        <source>Close the node</source>
        <translation>关闭节点</translation>
    </message>
    <message>
        <source>unknown exception</source>
        <translation>未知异常</translation>
    </message>
    <message>
        <source>A program is being simulated; try again when it has finished.</source>
        <translation>正在仿真程序，请在仿真结束后重试。</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>Unit: %1 (%2, %3)    Installation: %4</source>
        <translation>单位：%1（%2，%3）    安装设置：%4</translation>
    </message>
    <message>
        <source>Joints</source>
        <translation>关节</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>视图(&amp;V)</translation>
    </message>
    <message>
        <source>&amp;Program run</source>
        <translation>程序运行(&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Joints</source>
        <translation>关节(&amp;J)</translation>
    </message>
    <message>
        <source>Slow-down shells</source>
        <translation>减速包络</translation>
    </message>
    <message>
        <source>&amp;Reset layout</source>
        <translation>重置布局(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Check program...</source>
        <translation>检查程序(&amp;C)...</translation>
    </message>
</context>
<context>
    <name>quarvel::host::ProgramCheckDialog</name>
    <message>
        <source>Check program</source>
        <translation>检查程序</translation>
    </message>
    <message>
        <source>(none chosen)</source>
        <translation>（未选择）</translation>
    </message>
    <message>
        <source>Choose program...</source>
        <translation>选择程序...</translation>
    </message>
    <message>
        <source>Program:</source>
        <translation>程序：</translation>
    </message>
    <message>
        <source>Robot&apos;s braking deceleration:</source>
        <translation>机器人制动减速度：</translation>
    </message>
    <message>
        <source>Robot&apos;s reaction time:</source>
        <translation>机器人响应时间：</translation>
    </message>
    <message>
        <source>Speed overrides: 25 %, 50 % and 100 % of the programmed speeds, each also without the monitor.</source>
        <translation>速度倍率：编程速度的 25 %、50 % 和 100 %，每种倍率也在无监控的情况下运行一次。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Override</source>
        <translation>倍率</translation>
    </message>
    <message>
        <source>Time (s)</source>
        <translation>时间 (秒)</translation>
    </message>
    <message>
        <source>Without monitor (s)</source>
        <translation>无监控 (秒)</translation>
    </message>
    <message>
        <source>Monitor&apos;s cost (s)</source>
        <translation>监控的代价 (秒)</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>运行</translation>
    </message>
    <message>
        <source>Zone</source>
        <translation>区域</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>编号</translation>
    </message>
    <message>
        <source>Limit
(%1)</source>
        <translation>限速
(%1)</translation>
    </message>
    <message>
        <source>Entries</source>
        <translation>进入次数</translation>
    </message>
    <message>
        <source>Above
limit</source>
        <translation>超过限速</translation>
    </message>
    <message>
        <source>Worst entry
(%1)</source>
        <translation>最高进入速度
(%1)</translation>
    </message>
    <message>
        <source>Worst
(x limit)</source>
        <translation>最大值
(限速倍数)</translation>
    </message>
    <message>
        <source>Cause</source>
        <translation>原因</translation>
    </message>
    <message>
        <source>Choose a program to check it.</source>
        <translation>请选择要检查的程序。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Programs (*.json)</source>
        <translation>程序 (*.json)</translation>
    </message>
    <message>
        <source>Checking...</source>
        <translation>正在检查...</translation>
    </message>
    <message>
        <source>the check failed</source>
        <translation>检查失败</translation>
    </message>
    <message>
        <source>braking</source>
        <translation>制动</translation>
    </message>
    <message>
        <source>precedence (zones %1)</source>
        <translation>优先级 (区域 %1)</translation>
    </message>
    <message>
        <source>precedence (zone %1)</source>
        <translation>优先级 (区域 %1)</translation>
    </message>
    <message>
        <source>precedence</source>
        <translation>优先级</translation>
    </message>
    <message>
        <source>release (zones %1)</source>
        <translation>释放 (区域 %1)</translation>
    </message>
    <message>
        <source>release (zone %1)</source>
        <translation>释放 (区域 %1)</translation>
    </message>
    <message>
        <source>release</source>
        <translation>释放</translation>
    </message>
    <message>
        <source>heading</source>
        <translation>运动方向</translation>
    </message>
    <message>
        <source>thin zone</source>
        <translation>薄区域</translation>
    </message>
    <message>
        <source>stored values</source>
        <translation>存储的数值</translation>
    </message>
    <message>
        <source>The program could not be checked: %1</source>
        <translation>无法检查该程序：%1</translation>
    </message>
    <message>
        <source>completed</source>
        <translation>已完成</translation>
    </message>
    <message>
        <source>stopped by the controller</source>
        <translation>被控制器停止</translation>
    </message>
</context>
<context>
    <name>quarvel::host::ProgramRunPanel</name>
    <message>
        <source>Playback:</source>
        <translation>回放：</translation>
    </message>
    <message>
        <source>real time</source>
        <translation>实时</translation>
    </message>
    <message>
        <source>5x</source>
        <translation>5 倍速</translation>
    </message>
    <message>
        <source>20x</source>
        <translation>20 倍速</translation>
    </message>
    <message>
        <source>at once</source>
        <translation>立即</translation>
    </message>
    <message>
        <source>Program %1, %2 zone(s) in the monitor</source>
        <translation>程序 %1，监控中有 %2 个区域</translation>
    </message>
    <message>
        <source>No zone is written into the program: the monitor does not run.</source>
        <translation>程序中未写入任何区域：监控不运行。</translation>
    </message>
    <message>
        <source>The controller stopped the script: %1</source>
        <translation>控制器停止了脚本：%1</translation>
    </message>
    <message>
        <source>%1: a program is being simulated; run it when that has finished.</source>
        <translation>%1：正在仿真程序，请在仿真结束后再运行。</translation>
    </message>
    <message>
        <source>TCP enters zone %1 at %2 (monitor limit %3)</source>
        <translation>TCP 以 %2 进入区域 %1（监控限速 %3）</translation>
    </message>
    <message>
        <source>TCP enters zone %1 at %2 (zone speed %3, monitor limit %4)</source>
        <translation>TCP 以 %2 进入区域 %1（区域速度 %3，监控限速 %4）</translation>
    </message>
    <message>
        <source>Maximum linear velocity set to %1</source>
        <translation>最大线速度设为 %1</translation>
    </message>
    <message>
        <source>Maximum linear velocity set to %1: the TCP crossed the slow-down shell of zone %2</source>
        <translation>最大线速度设为 %1：TCP 越过了区域 %2 的减速外壳</translation>
    </message>
    <message>
        <source>Maximum linear velocity set to %1: the TCP crossed the slow-down shells of zones %2</source>
        <translation>最大线速度设为 %1：TCP 越过了区域 %2 的减速外壳</translation>
    </message>
    <message>
        <source>The arm cannot reach the TCP within its joint limits: it stays at its last reachable pose.</source>
        <translation>机械臂在关节限位内无法到达 TCP：保持在最后可到达的位姿。</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Replay</source>
        <translation>重放</translation>
    </message>
    <message>
        <source>Maximum linear velocity reset to %1</source>
        <translation>最大线速度复位为 %1</translation>
    </message>
    <message>
        <source>The run was stopped before the program ended.</source>
        <translation>运行在程序结束前已停止。</translation>
    </message>
    <message>
        <source>Runs kept:</source>
        <translation>保留运行数：</translation>
    </message>
    <message>
        <source>Maximum linear velocity at the program&apos;s start: %1</source>
        <translation>程序启动时的最大线速度：%1</translation>
    </message>
</context>
<context>
    <name>quarvel::host::RenderView3D</name>
    <message>
        <source>Home view</source>
        <translation>默认视图</translation>
    </message>
    <message>
        <source>Back to the default view of the robot and its zones (Home key)</source>
        <translation>回到机器人及其区域的默认视图（Home 键）</translation>
    </message>
</context>
<context>
    <name>quarvel::host::ZoneCheckDialog</name>
    <message>
        <source>Check zones</source>
        <translation>检查区域</translation>
    </message>
    <message>
        <source>Robot&apos;s braking deceleration:</source>
        <translation>机器人制动减速度：</translation>
    </message>
    <message>
        <source>Robot&apos;s reaction time:</source>
        <translation>机器人响应时间：</translation>
    </message>
    <message>
        <source>Highest approach speed:</source>
        <translation>最高接近速度：</translation>
    </message>
    <message>
        <source>Approaches per zone:</source>
        <translation>每个区域的接近次数：</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>检查</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Zone</source>
        <translation>区域</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>编号</translation>
    </message>
    <message>
        <source>Approaches</source>
        <translation>接近次数</translation>
    </message>
    <message>
        <source>Stoppable</source>
        <translation>可停止</translation>
    </message>
    <message>
        <source>Checking...</source>
        <translation>正在检查...</translation>
    </message>
    <message>
        <source>Cause</source>
        <translation>原因</translation>
    </message>
    <message>
        <source>Limit: the monitor&apos;s limit, the zone&apos;s speed less %1 %2.</source>
        <translation>限速：监控器使用的限速，即区域速度减去 %1 %2。</translation>
    </message>
    <message>
        <source>Press Check to run the approaches.</source>
        <translation>按“检查”开始运行接近过程。</translation>
    </message>
    <message>
        <source>braking</source>
        <translation>制动</translation>
    </message>
    <message>
        <source>precedence (zones %1)</source>
        <translation>优先级 (区域 %1)</translation>
    </message>
    <message>
        <source>precedence (zone %1)</source>
        <translation>优先级 (区域 %1)</translation>
    </message>
    <message>
        <source>precedence</source>
        <translation>优先级</translation>
    </message>
    <message>
        <source>release (zones %1)</source>
        <translation>释放 (区域 %1)</translation>
    </message>
    <message>
        <source>release (zone %1)</source>
        <translation>释放 (区域 %1)</translation>
    </message>
    <message>
        <source>release</source>
        <translation>释放</translation>
    </message>
    <message>
        <source>zone %1</source>
        <translation>区域 %1</translation>
    </message>
    <message>
        <source>Braking: the braking figures do not match the robot; enter the robot&apos;s figures on the node&apos;s page.</source>
        <translation>制动：制动参数与机器人不符；请在节点页面上输入机器人的参数。</translation>
    </message>
    <message>
        <source>Precedence: a looser zone with a lower number was in force; choose &quot;the lowest limit applies&quot; or renumber the zones.</source>
        <translation>优先级：一个编号较小、限速较宽松的区域正在起作用；请选择“取最低限速”或重新为区域编号。</translation>
    </message>
    <message>
        <source>Release: the robot sped up after another zone&apos;s maximum was released.</source>
        <translation>释放：另一个区域的最高速度解除后，机器人又加速了。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Limit
(%1)</source>
        <translation>限速
(%1)</translation>
    </message>
    <message>
        <source>Above
limit</source>
        <translation>超过限速</translation>
    </message>
    <message>
        <source>Worst entry
(%1)</source>
        <translation>最高进入速度
(%1)</translation>
    </message>
    <message>
        <source>Worst
(x limit)</source>
        <translation>最大值
(限速倍数)</translation>
    </message>
    <message>
        <source>Stoppable
above</source>
        <translation>可停止
但超速</translation>
    </message>
    <message>
        <source>Enter a whole number.</source>
        <translation>请输入整数。</translation>
    </message>
    <message>
        <source>Stoppable: every approach starts at rest, so a robot braking at the deceleration above, after its reaction time, could always have slowed down to the limit before the zone; each approach that entered above the limit fails the zone. Worst: the highest entry speed, also as a multiple of the limit.</source>
        <translation>可停止：每次接近都从静止开始，因此机器人在响应时间之后以上面的减速度制动，总能在到达区域之前减速到限速；每一次以超过限速的速度进入，该区域即不合格。最大值：最高进入速度，以及它相当于限速的倍数。</translation>
    </message>
    <message>
        <source>heading</source>
        <translation>朝向</translation>
    </message>
    <message>
        <source>thin zone</source>
        <translation>薄区域</translation>
    </message>
    <message>
        <source>Approaches entered this zone above its limit.</source>
        <translation>有接近以超过限速的速度进入了该区域。</translation>
    </message>
    <message>
        <source>Heading: the TCP turned towards the zone or started near it, and the rule slows down only for a zone the TCP heads for; choose &quot;the lowest limit applies&quot;.</source>
        <translation>朝向：TCP 转向该区域或在其附近起步，而该规则只为 TCP 正朝向的区域减速；请选择“取最低限速”。</translation>
    </message>
    <message>
        <source>Thin zone: the monitor&apos;s look-ahead passed beyond the zone; choose &quot;the lowest limit applies&quot;.</source>
        <translation>薄区域：监控的预判越过了该区域；请选择“取最低限速”。</translation>
    </message>
</context>
<context>
    <name>quarvel::host::ZoneVerdicts</name>
    <message>
        <source>checking…</source>
        <translation>正在检查…</translation>
    </message>
    <message>
        <source>zones hold</source>
        <translation>区域检查通过</translation>
    </message>
    <message>
        <source>zone %1 does not hold</source>
        <translation>区域 %1 未通过</translation>
    </message>
    <message>
        <source>zone check failed: %1</source>
        <translation>区域检查出错：%1</translation>
    </message>
    <message>
        <source>no zone to check</source>
        <translation>没有可检查的区域</translation>
    </message>
    <message>
        <source>zone check: the monitor script cannot be written: %1</source>
        <translation>区域检查：无法生成监控脚本：%1</translation>
    </message>
    <message>
        <source>zone check: the monitor script cannot be written</source>
        <translation>区域检查：无法生成监控脚本</translation>
    </message>
    <message>
        <source>not judged: %1</source>
        <translation>无法判定：%1</translation>
    </message>
    <message>
        <source>zones hold so far; checking all approaches…</source>
        <translation>目前区域检查通过；正在检查全部接近…</translation>
    </message>
    <message>
        <source>the stored zone list cannot be read</source>
        <translation>无法读取存储的区域列表</translation>
    </message>
    <message>
        <source>zones hold in %1 approaches per zone (Check zones runs %2)</source>
        <translation>每个区域 %1 次接近均通过（“检查区域”运行 %2 次）</translation>
    </message>
    <message>
        <source>the controller stopped a program</source>
        <translation>控制器中止了一个程序</translation>
    </message>
    <message>
        <source>the programs hold</source>
        <translation>程序检查通过</translation>
    </message>
</context>
</TS>
