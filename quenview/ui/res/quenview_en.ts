<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>StringTable</name>
    <message>
        <source>&amp;About Quenview...</source>
        <translation>&amp;About Quenview...</translation>
    </message>
    <message>
        <source>Test Device :</source>
        <translation>Test Device :</translation>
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
        <translation>[ Prescan option ]</translation>
    </message>
    <message>
        <source>Rebuild BAD blk TBL only</source>
        <translation>Rebuild BAD blk TBL only</translation>
    </message>
    <message>
        <source>[ Voltage Setting ]</source>
        <translation>[ Voltage Setting ]</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>High</source>
        <translation>High</translation>
    </message>
    <message>
        <source>[ Revert Level ]</source>
        <translation>[ Revert Level ]</translation>
    </message>
    <message>
        <source>MP version</source>
        <translation>MP version</translation>
    </message>
    <message>
        <source>Date (Y/M/D)</source>
        <translation>Date (Y/M/D)</translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation>Serial Number</translation>
    </message>
    <message>
        <source>Controller</source>
        <translation>Controller</translation>
    </message>
    <message>
        <source>R/W Cycle</source>
        <translation>R/W Cycle</translation>
    </message>
    <message>
        <source>Stress %</source>
        <translation>Stress %</translation>
    </message>
    <message>
        <source>ECC bit</source>
        <translation>ECC bit</translation>
    </message>
    <message>
        <source>Unknown (%1)</source>
        <translation>Unknown (%1)</translation>
    </message>
    <message>
        <source>Not on a mapped port, not listed: %1</source>
        <translation>Not on a mapped port, not listed: %1</translation>
    </message>
    <message>
        <source>Cannot open, not listed: %1</source>
        <translation>Cannot open, not listed: %1</translation>
    </message>
    <message>
        <source>Scanning %1 drives…</source>
        <translation>Scanning %1 drives…</translation>
    </message>
    <message>
        <source>%1 has no usable line; each line reads &quot;PortIndex:N MapPortIndex:M&quot; with N from 0 to 15. The port map was not changed.</source>
        <translation>%1 has no usable line; each line reads &quot;PortIndex:N MapPortIndex:M&quot; with N from 0 to 15. The port map was not changed.</translation>
    </message>
</context>
</TS>
