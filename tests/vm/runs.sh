# The console runs the VM makes on the first drive, and the bench makes again for comparison:
# run NAME ANSWER ARGS... (ANSWER is the standard input, the reply to a (Y/N) question).
run winfo "Y" -winfo
run rinfo "N" -rinfo
run wisp "Y" -wisp
run voltage "Y" -5 412F 20
run erase "Y" -er3 40 2
run login "Y" -login 2

# Runs whose dumps carry a fresh random exchange: only the lines around the dump rows compare.
random_dumps="login"
