# The library screens' list controllers and models, on fake sources and real library files.
tolvane_test_program(browse)
