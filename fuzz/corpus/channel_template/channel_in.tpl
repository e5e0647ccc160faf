; a channel template
0 -5
x
10 -7.5
12
