// How a message's flags become the labels its row shows.
import { describe, expect, it } from 'vitest'
import { labelsForFlags, toMessageLabel } from './labels'

const CUSTOM = [
  { flag: '$CustomLabel1', title: 'Tax', color: '#0D9488' },
  { flag: '$Label2', title: 'Clients', color: '#EA580C' },
  { flag: '$CustomLabel2', title: '', color: '#4B5563' },
]

describe('the labels of a message', () => {
  it.each([
    ['a flag list', ['$CustomLabel2', 'Seen', '$Label2', '$CustomLabel1', '$Label1']],
    ['the server text form', '($CustomLabel2, Seen,$Label2 , ,$CustomLabel1, $Label1)'],
  ])('are taken from %s: built-in ones first, a custom label in place of the built-in of its flag', (_, flags) => {
    expect(labelsForFlags(flags, CUSTOM).map((label) => label.name)).toEqual(['Important', 'Clients', 'Tax', '$CustomLabel2'])
  })

  it('are only built-in ones without custom labels, and none for flags that name no label', () => {
    expect(labelsForFlags(['$Label5', '$CustomLabel1'])).toEqual([
      { id: '$Label5', name: 'Later', flag: '$Label5', color: '#7C3AED', bgColor: '#7C3AED20' },
    ])
    expect(labelsForFlags('(Seen, Flagged)', CUSTOM)).toEqual([])
    expect(labelsForFlags('', CUSTOM)).toEqual([])
  })

  it('show an untitled label under its flag, on its colour with an alpha of hex 20', () => {
    expect(toMessageLabel({ flag: '$CustomLabel2', title: '', color: '#DB2777' })).toEqual({
      id: '$CustomLabel2',
      name: '$CustomLabel2',
      flag: '$CustomLabel2',
      color: '#DB2777',
      bgColor: '#DB277720',
    })
  })
})
