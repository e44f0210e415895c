// The test programs' precompiled header is made with this library's flags.
