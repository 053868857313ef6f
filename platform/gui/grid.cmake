# target_sources(gui PRIVATE ...) and tests
