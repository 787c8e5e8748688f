<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Localizable</name>
    <message>
        <source>AppName</source>
        <translation>Presenter</translation>
    </message>
    <message>
        <source>DezIzade</source>
        <translation>Presenter</translation>
    </message>
    <message>
        <source>Start PPT display</source>
        <translation>Settings…</translation>
    </message>
    <message>
        <source>VisitStore</source>
        <translation>Visit the Official Store</translation>
    </message>
    <message>
        <source>Taobao</source>
        <translation>Tmall Store</translation>
    </message>
    <message>
        <source>JD</source>
        <translation>JD.com Store</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>HidNoConnect</source>
        <translation>The clicker is switched off. Please switch it on.</translation>
    </message>
    <message>
        <source>HidNoDongle</source>
        <translation>The receiver is not plugged in. Please plug it into a USB port.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>WarningMultiInstance</source>
        <translation>Presenter is already running.</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>InfoNoCompositor</source>
        <translation>No compositing manager is running, so scenes show a still picture of the screen: the spotlight and the magnifier show the screen as it was when they opened, and the laser dot and markup draw straight onto the screen. Once a compositing manager (for example picom) runs, the next scene is see-through again.</translation>
    </message>
    <message>
        <source>InfoWaylandSession</source>
        <translation>This is a Wayland session, and Presenter runs through XWayland. To let the mouse pointer follow the clicker, Presenter asks the desktop for remote interaction (the pointer only), and the desktop may ask whether you allow it; if you do not, scenes still open where the pointer is, only the pointer stays where it is. The magnifier takes its picture through the desktop's screenshot portal, which may also ask you once. The presentation program in front is not recognised, and the tray icon shows only where the desktop offers a tray. For every feature, log in to an X11 session.</translation>
    </message>
    <message>
        <source>InfoNoTraySettings</source>
        <translation>This desktop has no tray: to open the settings, start Presenter again from the applications menu, or run presenter --command settings in a terminal.</translation>
    </message>
    <message>
        <source>InfoMagnifierRefused</source>
        <translation>The desktop does not allow Presenter to take screenshots, so the magnifier has nothing to enlarge. To allow it again: allow screenshots under Settings → Apps, or run flatpak permission-remove screenshot screenshot in a terminal.</translation>
    </message>
    <message>
        <source>InfoMagnifierNoCapture</source>
        <translation>The screen cannot be captured here, so the magnifier has nothing to enlarge.</translation>
    </message>
    <message>
        <source>PromptOk</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>PromptWaitReceiver</source>
        <translation>Plug the receiver into a USB port of this computer and switch the clicker on.</translation>
    </message>
    <message>
        <source>PromptLabeHelp</source>
        <translation>User guide</translation>
    </message>
    <message>
        <source>FlyLabelWinTitle</source>
        <translation>Battery Low</translation>
    </message>
    <message>
        <source>FlyPrompt</source>
        <translation>The battery is low. Please charge it soon.</translation>
    </message>
    <message>
        <source>FlyClose</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>DeviceTypeMouse</source>
        <translation>Mouse</translation>
    </message>
    <message>
        <source>DeviceTypeKeyboard</source>
        <translation>Keyboard</translation>
    </message>
    <message>
        <source>DeviceTypePresenter</source>
        <translation>Clicker</translation>
    </message>
    <message>
        <source>LabelTotalTime</source>
        <translation>Total time (minutes)</translation>
    </message>
    <message>
        <source>ItemSceneSpotlight</source>
        <translation>Spotlight</translation>
    </message>
    <message>
        <source>ItemSceneMagnifier</source>
        <translation>Magnifier</translation>
    </message>
    <message>
        <source>ItemSceneLaser</source>
        <translation>Laser dot</translation>
    </message>
    <message>
        <source>ToolTipSceneSize</source>
        <translation>Size of the chosen scene's circle</translation>
    </message>
    <message>
        <source>LabelTimerPaused</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>LabelTimeUp</source>
        <translation>Time is up</translation>
    </message>
    <message>
        <source>MenuTimerRestart</source>
        <translation>Restart the count-down</translation>
    </message>
    <message>
        <source>LabelPassword</source>
        <translation>Access code</translation>
    </message>
    <message>
        <source>TitleVendee</source>
        <translation>Presenter</translation>
    </message>
    <message>
        <source>TabpageGeneral</source>
        <translation>General</translation>
    </message>
    <message>
        <source>TabpageKey</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>TabpageShare</source>
        <translation>Sharing</translation>
    </message>
    <message>
        <source>TabpageSupport</source>
        <translation>Support</translation>
    </message>
    <message>
        <source>ToolTipFuncDisabled</source>
        <translation>This clicker model does not support this feature.</translation>
    </message>
    <message>
        <source>LabelSpotLightSetting</source>
        <translation>Spotlight</translation>
    </message>
    <message>
        <source>LabelMagnifierSetting</source>
        <translation>Magnifier</translation>
    </message>
    <message>
        <source>LabelAntiLossSetting</source>
        <translation>Anti-loss alarm</translation>
    </message>
    <message>
        <source>LabelLaserSetting</source>
        <translation>Laser dot</translation>
    </message>
    <message>
        <source>LabelSpeedSetting</source>
        <translation>Pointer speed</translation>
    </message>
    <message>
        <source>LabelTimerSwith</source>
        <translation>Timer</translation>
    </message>
    <message>
        <source>LabelTimerInterval</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>LabelSpeedSlow</source>
        <translation>−</translation>
    </message>
    <message>
        <source>LabelSpeedFast</source>
        <translation>+</translation>
    </message>
    <message>
        <source>LabelTimerMinute</source>
        <translation>min</translation>
    </message>
    <message>
        <source>ButtonScreenTimer</source>
        <translation>Screen timer</translation>
    </message>
    <message>
        <source>ToolTipButtonScreenTimer</source>
        <translation>Black out the screen and show the presentation count-down</translation>
    </message>
    <message>
        <source>buttonLaserModeDigital</source>
        <translation>Digital laser</translation>
    </message>
    <message>
        <source>buttonLaserModeLaser</source>
        <translation>Red laser</translation>
    </message>
    <message>
        <source>KeyDigiLaserSwitchScene</source>
        <translation>Switch scene</translation>
    </message>
    <message>
        <source>ToolTipKeySelectSwitchScene</source>
        <translation>Three digital scenes are available: spotlight, magnifier and laser dot. Double-click this key to switch between them.</translation>
    </message>
    <message>
        <source>KeyDigiLaserLeftMouse</source>
        <translation>Double-click</translation>
    </message>
    <message>
        <source>ToolTipKeySelectMouseLeftDClick</source>
        <translation>Turns the spotlight and the magnifier off, leaving the laser dot as the only digital scene.</translation>
    </message>
    <message>
        <source>LabelClickUp</source>
        <translation>Click</translation>
    </message>
    <message>
        <source>LabelClickDown</source>
        <translation>Click</translation>
    </message>
    <message>
        <source>LabelClickDigi</source>
        <translation>Click</translation>
    </message>
    <message>
        <source>LabelClickSideUp</source>
        <translation>Click</translation>
    </message>
    <message>
        <source>LabelClickSideDown</source>
        <translation>Click</translation>
    </message>
    <message>
        <source>LabelPressUp</source>
        <translation>Hold</translation>
    </message>
    <message>
        <source>LabelPressDown</source>
        <translation>Hold</translation>
    </message>
    <message>
        <source>LabelPressDigi</source>
        <translation>Hold</translation>
    </message>
    <message>
        <source>LabelPressSideUp</source>
        <translation>Hold</translation>
    </message>
    <message>
        <source>LabelPressSideDown</source>
        <translation>Hold</translation>
    </message>
    <message>
        <source>LabelDClickDigi</source>
        <translation>2×</translation>
    </message>
    <message>
        <source>LabelOpenLaser</source>
        <translation>Turn on red laser</translation>
    </message>
    <message>
        <source>LabelZoomCircle</source>
        <translation>Click the side keys to resize the circle.</translation>
    </message>
    <message>
        <source>KeyFuncPageUp</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>KeyFuncPageDown</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>KeyFuncDigiClick</source>
        <translation>Left click</translation>
    </message>
    <message>
        <source>KeyFuncDigiPress</source>
        <translation>Digital laser</translation>
    </message>
    <message>
        <source>KeyFuncSideUpClick</source>
        <translation>Enlarge circle</translation>
    </message>
    <message>
        <source>KeyFuncSideUpPress</source>
        <translation>Black screen</translation>
    </message>
    <message>
        <source>KeyFuncSideDownClick</source>
        <translation>Shrink circle</translation>
    </message>
    <message>
        <source>KeyFuncSideDownPress</source>
        <translation>Full-time markup</translation>
    </message>
    <message>
        <source>LabelMarkup</source>
        <translation>Markup</translation>
    </message>
    <message>
        <source>LabelSelfMarkup</source>
        <translation>Full-time markup</translation>
    </message>
    <message>
        <source>SelectLaserTransmitter</source>
        <translation>The laser key now turns on the clicker's red laser. The spotlight, magnifier and laser dot stay off until you choose the digital laser again.</translation>
    </message>
    <message>
        <source>LabelCustomKey</source>
        <translation>Press the keys</translation>
    </message>
    <message>
        <source>ButtonCancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ButtonOk</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>PromptCustomKey</source>
        <translation>(key combination)</translation>
    </message>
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
    <message>
        <source>LabelQRShow</source>
        <translation>Share code on black screen</translation>
    </message>
    <message>
        <source>QrShowDark</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>QrShowCancel</source>
        <translation>No</translation>
    </message>
    <message>
        <source>QrShowImmediately</source>
        <translation>Show now</translation>
    </message>
    <message>
        <source>LabelQRLocal</source>
        <translation>Local file</translation>
    </message>
    <message>
        <source>LabelQROnline</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>LabelLocalFile</source>
        <translation>Local file</translation>
    </message>
    <message>
        <source>LabelOnlineFile</source>
        <translation>Online material</translation>
    </message>
    <message>
        <source>CheckBoxLocalPassword</source>
        <translation>Access code</translation>
    </message>
    <message>
        <source>ToolTipCheckBoxLocalPassword</source>
        <translation>A change takes effect the next time you press &quot;Share&quot;.</translation>
    </message>
    <message>
        <source>CheckBoxOnlinePassword</source>
        <translation>Access code</translation>
    </message>
    <message>
        <source>ButtonLocalFileShare</source>
        <translation>Share</translation>
    </message>
    <message>
        <source>ButtonOnlineFileShare</source>
        <translation>Share</translation>
    </message>
    <message>
        <source>ShareFileDone</source>
        <translation>Shared / share again</translation>
    </message>
    <message>
        <source>ShareFileUpload</source>
        <translation>Uploading... (%d)</translation>
    </message>
    <message>
        <source>ShareLocalHelp</source>
        <translation>Sharing a file from this computer
1. Choose a file smaller than 10 MiB with … and press Share: it goes to the share service.
2. With Access code ticked, the download asks for the code shown beside the QR code.
3. The QR code appears on the black screen; Show now opens it at once.</translation>
    </message>
    <message>
        <source>ShareOnlineHelp</source>
        <translation>Sharing material already online
1. Enter its address, and its access code if it has one, and press Share.
2. The QR code on the black screen then leads to that address; Show now opens it at once.</translation>
    </message>
    <message>
        <source>ToolTipImageCloudFile</source>
        <translation>Shared now:  </translation>
    </message>
    <message>
        <source>ToolTipImageNoCloudFile</source>
        <translation>Nothing shared</translation>
    </message>
    <message>
        <source>PromptOpenFile</source>
        <translation>Choose a file to share</translation>
    </message>
    <message>
        <source>ShareFileEmpty</source>
        <translation>The file is empty.</translation>
    </message>
    <message>
        <source>ShareFileTooLarge</source>
        <translation>The file is too large (10 MB at most).</translation>
    </message>
    <message>
        <source>ShareWarning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>ShareFileFirst</source>
        <translation>Press Share first.</translation>
    </message>
    <message>
        <source>ShareFileNotExist</source>
        <translation>The shared file does not exist.</translation>
    </message>
    <message>
        <source>ShareFileUnreadable</source>
        <translation>The file cannot be read. Check that you may read it.</translation>
    </message>
    <message>
        <source>ShareFileNotRegular</source>
        <translation>Only a regular file can be shared, not a folder, a pipe or a device.</translation>
    </message>
    <message>
        <source>ShareFileMimeUnknow</source>
        <translation>This type of file is not supported.</translation>
    </message>
    <message>
        <source>ShareFileError</source>
        <translation>The file could not be shared.</translation>
    </message>
    <message>
        <source>UpgradeTitle</source>
        <translation>Presenter</translation>
    </message>
    <message>
        <source>PromptLast</source>
        <translation>This is the newest version.</translation>
    </message>
    <message>
        <source>PromptUpgradeInfo</source>
        <translation>Looking for the newest release, please wait…</translation>
    </message>
    <message>
        <source>PromptInvalidate</source>
        <translation>Could not read the release information from the server.</translation>
    </message>
    <message>
        <source>PromptNetworkError</source>
        <translation>Network error: please check the connection.</translation>
    </message>
    <message>
        <source>PromptUpgradeDownload</source>
        <translation>Downloading the newest version, please be patient…</translation>
    </message>
    <message>
        <source>PromptServerError</source>
        <translation>The server failed; trying again shortly.</translation>
    </message>
    <message>
        <source>PromptInstall</source>
        <translation>Installing the new version, please wait…</translation>
    </message>
    <message>
        <source>PromptInstallError</source>
        <translation>The update failed.</translation>
    </message>
    <message>
        <source>PromptDiskFull</source>
        <translation>Not enough disk space; the update failed.</translation>
    </message>
    <message>
        <source>PromptPackageManager</source>
        <translation>Updates for this installation come from your package manager</translation>
    </message>
    <message>
        <source>PromptRelaunch</source>
        <translation>Restarting…</translation>
    </message>
    <message>
        <source>PromptLaunch</source>
        <translation>Please quit and start Presenter again from the applications menu.</translation>
    </message>
    <message>
        <source>PromptAutoStart</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <source>PromptVersion</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>ButtonUpdate</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>PromptDownload</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>HyperLinkDownload</source>
        <translation>Download the release</translation>
    </message>
    <message>
        <source>PromptVendee</source>
        <translation>Developer</translation>
    </message>
    <message>
        <source>LabelVendee</source>
        <translation>The Presenter developers</translation>
    </message>
    <message>
        <source>PromptAddress</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>LabelAddress</source>
        <translation>See the website</translation>
    </message>
    <message>
        <source>PromptMail</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>HyperLinkMail</source>
        <translation>Send a mail</translation>
    </message>
    <message>
        <source>LabelDemoTitle</source>
        <translation>Demo clicker</translation>
    </message>
    <message>
        <source>LabelDemoPadIdle</source>
        <translation>Hold: laser and motion; wheel: aperture</translation>
    </message>
    <message>
        <source>LabelDemoPadHeld</source>
        <translation>Laser held: wheel or +/− changes the aperture</translation>
    </message>
    <message>
        <source>ButtonDemoLaser</source>
        <translation>&amp;Hold for laser</translation>
    </message>
    <message>
        <source>ButtonDemoNextScene</source>
        <translation>&amp;Next scene</translation>
    </message>
    <message>
        <source>ButtonDemoApertureUp</source>
        <translation>&amp;Aperture +</translation>
    </message>
    <message>
        <source>ButtonDemoApertureDown</source>
        <translation>A&amp;perture −</translation>
    </message>
    <message>
        <source>ButtonDemoBlackScreen</source>
        <translation>&amp;Black screen</translation>
    </message>
    <message>
        <source>ButtonDemoMarkupOn</source>
        <translation>&amp;Markup on</translation>
    </message>
    <message>
        <source>ButtonDemoMarkupOff</source>
        <translation>Markup &amp;off</translation>
    </message>
    <message>
        <source>ButtonDemoMarkupErase</source>
        <translation>&amp;Erase markup</translation>
    </message>
    <message>
        <source>ButtonDemoPowerOff</source>
        <translation>&amp;Switch off</translation>
    </message>
    <message>
        <source>ButtonDemoPowerOn</source>
        <translation>&amp;Switch on</translation>
    </message>
    <message>
        <source>ButtonDemoBatteryFull</source>
        <translation>Battery &amp;full</translation>
    </message>
    <message>
        <source>ButtonDemoBatteryLow</source>
        <translation>Battery &amp;low</translation>
    </message>
    <message>
        <source>ButtonDemoReceiverOut</source>
        <translation>Pull out &amp;receiver</translation>
    </message>
    <message>
        <source>ButtonDemoReceiverIn</source>
        <translation>Plug in &amp;receiver</translation>
    </message>
    <message>
        <source>LabelDemoState</source>
        <translation>Clicker %1, receiver %2</translation>
    </message>
    <message>
        <source>LabelDemoOn</source>
        <translation>on</translation>
    </message>
    <message>
        <source>LabelDemoOff</source>
        <translation>off</translation>
    </message>
    <message>
        <source>LabelDemoIn</source>
        <translation>in</translation>
    </message>
    <message>
        <source>LabelDemoOut</source>
        <translation>out</translation>
    </message>
    <message>
        <source>ToolTipDemoClose</source>
        <translation>End the demo</translation>
    </message>
    <message>
        <source>PromptDownloadProgress</source>
        <translation>Downloading the newest version, please be patient… %1%</translation>
    </message>
    <message>
        <source>ShareNoService</source>
        <translation>No share service is configured, so nothing can be shared.
Its address and key go into the [share] section of services.conf.</translation>
    </message>
    <message>
        <source>PromptNoUpdateSite</source>
        <translation>No update site is configured</translation>
    </message>
    <message>
        <source>PromptAutoStartUnavailable</source>
        <translation>not for a demo or a build tree</translation>
    </message>
    <message>
        <source>LabelAutoStartOff</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
</TS>
