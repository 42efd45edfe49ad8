<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>StringTable</name>
    <message>
        <source>&amp;About Quenview...</source>
        <translation>&amp;About Quenview...</translation>
    </message>
    <message>
        <source>Test Device :</source>
        <translation>測試裝置列表 :</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Rebuild BAD blk TBL before initial</source>
        <translation>Rebuild BAD blk TBL before initial</translation>
    </message>
    <message>
        <source>Erase good blk before initial</source>
        <translation>Erase good blk before initial</translation>
    </message>
    <message>
        <source>Erase all blk before initial</source>
        <translation>Erase all blk before initial</translation>
    </message>
    <message>
        <source>Rebuild bad blk + MP + erase good blk</source>
        <translation>Rebuild bad blk + MP + erase good blk</translation>
    </message>
    <message>
        <source>Erase good blk + MP + erase good blk</source>
        <translation>Erase good blk + MP + erase good blk</translation>
    </message>
    <message>
        <source>Erase all blk + MP + erase all blk</source>
        <translation>Erase all blk + MP + erase all blk</translation>
    </message>
    <message>
        <source>Erase original blk before initial</source>
        <translation>Erase original blk before initial</translation>
    </message>
    <message>
        <source>[ Prescan option ]</source>
        <translation>[ 格式化選項 ]</translation>
    </message>
    <message>
        <source>Rebuild BAD blk TBL only</source>
        <translation>Rebuild BAD blk TBL only</translation>
    </message>
    <message>
        <source>[ Voltage Setting ]</source>
        <translation>[ 電壓設定 ]</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>低 Low</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>中 Medium </translation>
    </message>
    <message>
        <source>High</source>
        <translation>高 High </translation>
    </message>
    <message>
        <source>[ Revert Level ]</source>
        <translation>[ 量產所用級別 ]</translation>
    </message>
    <message>
        <source>MP version</source>
        <translation>量產工具版本</translation>
    </message>
    <message>
        <source>Date (Y/M/D)</source>
        <translation>量產時間 (Y/M/D)</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>裝置序號</translation>
    </message>
    <message>
        <source>Controller</source>
        <translation>Controller</translation>
    </message>
    <message>
        <source>R/W Cycle</source>
        <translation>讀寫週期</translation>
    </message>
    <message>
        <source>Stress %</source>
        <translation>老化 %</translation>
    </message>
    <message>
        <source>ECC bit</source>
        <translation>ECC bit 數</translation>
    </message>
    <message>
        <source>Unknown (%1)</source>
        <translation>未知 (%1)</translation>
    </message>
    <message>
        <source>Not on a mapped port, not listed: %1</source>
        <translation>不在已選連接埠上，未列出: %1</translation>
    </message>
    <message>
        <source>Cannot open, not listed: %1</source>
        <translation>無法開啟，未列出: %1</translation>
    </message>
    <message>
        <source>Scanning %1 drives…</source>
        <translation>正在掃描 %1 個磁碟機…</translation>
    </message>
    <message>
        <source>%1 has no usable line; each line reads &quot;PortIndex:N MapPortIndex:M&quot; with N from 0 to 15. The port map was not changed.</source>
        <translation>%1 中沒有可用的行；每行應為 &quot;PortIndex:N MapPortIndex:M&quot;，N 為 0 到 15。連接埠對應未變更。</translation>
    </message>
</context>
</TS>
