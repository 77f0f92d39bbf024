// Start-up and shut-down of the core library.
