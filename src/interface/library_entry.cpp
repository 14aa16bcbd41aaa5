// The shared library kr4vspi is the subsystem archives linked whole; this
// unit only gives the target a source of its own.
