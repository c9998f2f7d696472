# Build description for the stand-in translator.
UNITS = 12
FUNCS_PER_UNIT = 40
STATEMENTS_PER_FUNC = 20
