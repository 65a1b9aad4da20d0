import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import ResizeHandle from './ResizeHandle.vue'

function mouse(type: string, x: number, y: number, target: EventTarget = document): void {
  target.dispatchEvent(new MouseEvent(type, { clientX: x, clientY: y, bubbles: true, cancelable: true }))
}

afterEach(() => {
  document.body.innerHTML = ''
})

describe('the resize handle', () => {
  it.each([
    [
      'horizontal',
      'resize-handle-horizontal',
      'col-resize',
      [
        [110, 5],
        [125, 9],
        [130, 40],
      ],
      [10, 15, 5],
    ],
    [
      'vertical',
      'resize-handle-vertical',
      'row-resize',
      [
        [3, 110],
        [0, 95],
        [50, 130],
      ],
      [10, -15, 35],
    ],
  ])('follows a %s drag with the movement since the last event', async (direction, className, cursor, moves, deltas) => {
    const wrapper = mount(ResizeHandle, { props: { direction }, attachTo: document.body })
    const handle = wrapper.get('.resize-handle')
    expect(handle.classes()).toEqual(expect.arrayContaining(['group', className]))
    mouse('mousedown', 100, 100, handle.element)
    await nextTick()
    expect(handle.classes()).toContain('is-dragging')
    expect(document.body.style.cursor).toBe(cursor)
    expect(document.body.style.userSelect).toBe('none')
    for (const [x, y] of moves as number[][]) mouse('mousemove', x!, y!)
    mouse('mouseup', 0, 0)
    await nextTick()
    const resizes = (wrapper.emitted('resize') ?? []).map(([delta]) => delta)
    expect(resizes).toEqual(deltas)
    expect(wrapper.emitted('resizeStart')).toHaveLength(1)
    expect(wrapper.emitted('resizeEnd')).toHaveLength(1)
    expect(document.body.style.cursor).toBe('')
    expect(document.body.style.userSelect).toBe('')
    // The document no longer reports to the handle.
    mouse('mousemove', 500, 500)
    expect(wrapper.emitted('resize')).toHaveLength(deltas.length)
    expect(handle.classes()).not.toContain('is-dragging')
  })

  it('takes any direction but "vertical" as horizontal', () => {
    const wrapper = mount(ResizeHandle, { props: { direction: 'sideways' } })
    expect(wrapper.get('.resize-handle').classes()).toContain('resize-handle-horizontal')
    expect(wrapper.find('.resize-handle-line').exists()).toBe(true)
  })
})
