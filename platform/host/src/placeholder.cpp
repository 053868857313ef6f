// The host layer: Windows-style paths, code pages, profiles and outside services.
