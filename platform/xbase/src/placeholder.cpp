// The xBase runtime.
