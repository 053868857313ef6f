// The table engine.
