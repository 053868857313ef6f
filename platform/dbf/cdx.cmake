# target_sources(dbf PRIVATE ...) and tests
