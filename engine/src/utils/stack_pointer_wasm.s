# tervalo_stack_move(delta) moves the module's stack pointer by delta bytes and answers the
# new value. The glue uses it for the 16-byte return area of text results and to restore
# the stack after a call that was ended by a raised error or a trap.
	.globaltype	__stack_pointer, i32
	.text
	.export_name	tervalo_stack_move, tervalo_stack_move
	.globl	tervalo_stack_move
	.type	tervalo_stack_move,@function
tervalo_stack_move:
	.functype	tervalo_stack_move (i32) -> (i32)
	.local	i32
	global.get	__stack_pointer
	local.get	0
	i32.add
	local.tee	1
	global.set	__stack_pointer
	local.get	1
	end_function
