// The virtual scanner module (kr4v_virtual.dll, kr4v_virtual.so) is the
// static library linked whole; this unit only gives the target a source of
// its own.
