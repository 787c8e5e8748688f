<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Localizable</name>
    <message>
        <source>HotkeyCopy</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>HotkeyPaste</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>HotkeySearch</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>HotkeyZoomIn</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>HotkeyZoomOut</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>HotkeyHideShowDesktop</source>
        <translation>Show desktop</translation>
    </message>
    <message>
        <source>HotkeyLock</source>
        <translation>Lock screen</translation>
    </message>
    <message>
        <source>HotkeyVolumeUp</source>
        <translation>Volume up</translation>
    </message>
    <message>
        <source>HotkeyVolumeDown</source>
        <translation>Volume down</translation>
    </message>
    <message>
        <source>HotkeyVolumeMute</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>HotkeyMarkup</source>
        <translation>Markup</translation>
    </message>
    <message>
        <source>HotkeySelfMarkup</source>
        <translation>Full-time markup</translation>
    </message>
    <message>
        <source>HotkeyMouseLeft</source>
        <translation>Left click</translation>
    </message>
    <message>
        <source>HotkeyMouseRight</source>
        <translation>Right click</translation>
    </message>
    <message>
        <source>HotkeyScrolldown</source>
        <translation>Scroll down</translation>
    </message>
    <message>
        <source>HotkeyScrollup</source>
        <translation>Scroll up</translation>
    </message>
    <message>
        <source>HotkeyLaser</source>
        <translation>Laser</translation>
    </message>
    <message>
        <source>HotkeyCustomized</source>
        <translation>Custom keys</translation>
    </message>
    <message>
        <source>HotkeyNone</source>
        <translation>None</translation>
    </message>
</context>
</TS>
