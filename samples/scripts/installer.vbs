Set s = CreateObject("WScript.Shell")
s.RegWrite "HKCU\Software\x", 1
