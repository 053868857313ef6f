# target_sources(...) and tests
