# Embedded resources (fonts, icons) are added here as they come.
