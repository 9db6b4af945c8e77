put 1
