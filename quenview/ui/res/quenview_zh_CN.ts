<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>StringTable</name>
    <message>
        <source>&amp;About Quenview...</source>
        <translation>&amp;About Quenview...</translation>
    </message>
    <message>
        <source>Test Device :</source>
        <translation>测试装置列表 :</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>Rebuild BAD blk TBL before initial</source>
        <translation>低格+开卡</translation>
    </message>
    <message>
        <source>Erase good blk before initial</source>
        <translation>擦除好块+开卡</translation>
    </message>
    <message>
        <source>Erase all blk before initial</source>
        <translation>擦除所有区块+开卡</translation>
    </message>
    <message>
        <source>Rebuild bad blk + MP + erase good blk</source>
        <translation>低格+开卡+擦除好块</translation>
    </message>
    <message>
        <source>Erase good blk + MP + erase good blk</source>
        <translation>擦除好块+开卡+擦除好块</translation>
    </message>
    <message>
        <source>Erase all blk + MP + erase all blk</source>
        <translation>擦除所有区块+开卡+擦除所有区块</translation>
    </message>
    <message>
        <source>Erase original blk before initial</source>
        <translation>擦除原厂区块+开卡</translation>
    </message>
    <message>
        <source>[ Prescan option ]</source>
        <translation>[ 低格选项 ]</translation>
    </message>
    <message>
        <source>Rebuild BAD blk TBL only</source>
        <translation>重建坏块表</translation>
    </message>
    <message>
        <source>[ Voltage Setting ]</source>
        <translation>[ 电平设定 ]</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>低 Low</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>中 Medium</translation>
    </message>
    <message>
        <source>High</source>
        <translation>高 High</translation>
    </message>
    <message>
        <source>[ Revert Level ]</source>
        <translation>[ 量产所用级别 ]</translation>
    </message>
    <message>
        <source>MP version</source>
        <translation>量产软件版本</translation>
    </message>
    <message>
        <source>Date (Y/M/D)</source>
        <translation>量产时间 (Y/M/D)</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>SN号</translation>
    </message>
    <message>
        <source>Controller</source>
        <translation>主控</translation>
    </message>
    <message>
        <source>R/W Cycle</source>
        <translation>读写周期</translation>
    </message>
    <message>
        <source>Stress %</source>
        <translation>老化 %</translation>
    </message>
    <message>
        <source>ECC bit</source>
        <translation>ECC bit数</translation>
    </message>
    <message>
        <source>Unknown (%1)</source>
        <translation>未知 (%1)</translation>
    </message>
    <message>
        <source>Not on a mapped port, not listed: %1</source>
        <translation>不在已选端口上，未列出: %1</translation>
    </message>
    <message>
        <source>Cannot open, not listed: %1</source>
        <translation>无法打开，未列出: %1</translation>
    </message>
    <message>
        <source>Scanning %1 drives…</source>
        <translation>正在扫描 %1 个驱动器…</translation>
    </message>
    <message>
        <source>%1 has no usable line; each line reads &quot;PortIndex:N MapPortIndex:M&quot; with N from 0 to 15. The port map was not changed.</source>
        <translation>%1 中没有可用的行；每行应为 &quot;PortIndex:N MapPortIndex:M&quot;，N 为 0 到 15。端口映射未更改。</translation>
    </message>
</context>
</TS>
