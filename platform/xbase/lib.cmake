# target_sources(xbase PRIVATE ...) and tests
