# help2man leaves the backslashes of OS/2 paths in the synopsis (X:\PATH)
# as they are, where groff would take "\P" for an escape: print them.
s/\\\([A-Z]\)/\\e\1/g
