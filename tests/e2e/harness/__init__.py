"""What the end-to-end tests share: what the window must show, waits with
deadlines, the processes a test starts, the displays (a private X server, a
private Wayland compositor), the programs on them and the views from inside
(the accessibility tree, the Windows helpers under Wine)."""
