// Tasks: the protocol operations, the rules the list and editor derive from a
// task, and the task's files folder.
export * from './taskOperations'
export * from './taskRules'
export * from './taskFiles'
export type { TaskItem } from '../../core/engine/calendar'
