// The GUI kit over Qt.
